# The Debian package of the two programs: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME "siops-nuva")
set(CPACK_PACKAGE_VENDOR "Varentis Sociedade Civil Ltda. - Software")
# The maintainer: the project's team at an address under the reserved domain .invalid, until the
# project has an address of its own. No Homepage: the project has no page of its own yet.
set(CPACK_PACKAGE_CONTACT "Equipe SIOPS NUVA <siops-nuva@users.noreply.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gerador dos arquivos bimestrais do coletor do SIOPS (NUVA)")
# The extended description, one line of the control file per line here (under 80 columns).
set(CPACK_PACKAGE_DESCRIPTION "Lê as bases de dados contábeis do NUVA (Firebird) e gera os arquivos de
importação do coletor do SIOPS: receita, despesa e despesa por subfunção de
cada bimestre, com o relatório em PDF e planilha.

Programas: siops-nuva (janelas) e siops (linha de comando).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "siops-nuva")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Directories in the package are 0755 whatever the umask of the build, and the control files have
# the permissions dpkg expects.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries the programs link (Qt 6 Widgets/PrintSupport/Svg/Pdf/PdfWidgets, libfbclient2,
# libpugixml1v5, libxlsxwriter) are found by dpkg-shlibdeps; the report preview's PDF libraries are
# named as well, so the package says what it needs even where dpkg-shlibdeps is not run. What is only
# loaded at run time is named here too: the embedded Firebird engine (a plugin of the client library).
# xdg-utils is recommended: its xdg-email hands the report to the desktop's mail client, and the
# preview says so when it is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libqt6pdf6 (>= 6.4), libqt6pdfwidgets6 (>= 6.4), qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation2, xdg-utils")
set(CPACK_GENERATOR "DEB")
include(CPack)
