# The Debian package of the two programs: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME "siops-nuva")
set(CPACK_PACKAGE_VENDOR "Varentis Sociedade Civil Ltda. - Software")
set(CPACK_PACKAGE_CONTACT "Varentis Sociedade Civil Ltda. - Software")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gerador dos arquivos bimestrais do coletor do SIOPS (NUVA)")
set(CPACK_PACKAGE_DESCRIPTION "Lê as bases de dados contábeis do NUVA (Firebird) e gera os arquivos de importação \
do coletor do SIOPS: receita, despesa e despesa por subfunção de cada bimestre, com o relatório em PDF e \
planilha. Programas: siops-nuva (janelas) e siops (linha de comando).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "siops-nuva")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.varentis.com.br/downloads")
# The shared libraries the programs link (Qt 6 Widgets/PrintSupport/Svg, libfbclient2, libpugixml1v5,
# libxlsxwriter) are found by dpkg-shlibdeps; what is only loaded at run time is named here: the
# embedded Firebird engine (a plugin of the client library).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation2")
set(CPACK_GENERATOR "DEB")
include(CPack)
