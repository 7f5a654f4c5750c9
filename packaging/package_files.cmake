# The package's own files besides the programs: the manual pages (written from the programs' help
# texts by siops-manpage), the changelog and the copyright file, the AppStream metadata and the
# bash completion of siops. Compressed files are made with `gzip -9n` (no name, no time stamp), so
# that two builds of the same sources give the same package.

# The changelog's first entry is the release: its version must be the project's, and its date is
# the date the manual pages carry.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^siops-nuva \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog: the first entry is not version ${PROJECT_VERSION}; "
                      "add an entry for it")
endif()
set(SIOPS_RELEASE_DATE "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .+  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day "${CMAKE_MATCH_1}")
    set(month_name "${CMAKE_MATCH_2}")
    set(year "${CMAKE_MATCH_3}")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${month_name}" month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month "0${month}")
    endif()
    string(LENGTH "${day}" day_digits)
    if(day_digits EQUAL 1)
      set(day "0${day}")
    endif()
    set(SIOPS_RELEASE_DATE "${year}-${month}-${day}")
    break()
  endif()
endforeach()
if(NOT SIOPS_RELEASE_DATE)
  message(FATAL_ERROR "packaging/debian/changelog: the first entry has no trailer line with its date")
endif()

# The AppStream metadata names the same release.
set(SIOPS_METAINFO ${CMAKE_SOURCE_DIR}/packaging/invalid.noreply.users.siops_nuva.metainfo.xml)
file(READ ${SIOPS_METAINFO} metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\" date=\"${SIOPS_RELEASE_DATE}\"")
  message(FATAL_ERROR "${SIOPS_METAINFO}: its first release is not version ${PROJECT_VERSION} of "
                      "${SIOPS_RELEASE_DATE}, the changelog's")
endif()

# Both are read here: an edit of either configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${SIOPS_METAINFO})

set(package_out ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_out})

add_executable(siops-manpage ${CMAKE_SOURCE_DIR}/packaging/man/manpage.cpp)
target_link_libraries(siops-manpage PRIVATE siops_cli siops_warnings)

set(package_outputs)
foreach(page siops siops-nuva)
  add_custom_command(
    OUTPUT ${package_out}/${page}.1 ${package_out}/${page}.1.gz
    # A build tool: in a sanitizer build its leaks at exit are not the programs' and must not stop the build.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:siops-manpage> ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in ${package_out}/${page}.1
            ${PROJECT_VERSION} ${SIOPS_RELEASE_DATE}
    COMMAND sh -c "gzip -9n -c ${page}.1 > ${page}.1.gz"
    DEPENDS siops-manpage ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in
    WORKING_DIRECTORY ${package_out}
    COMMENT "Manual page ${page}(1)"
    VERBATIM)
  list(APPEND package_outputs ${package_out}/${page}.1.gz)
endforeach()
add_custom_command(
  OUTPUT ${package_out}/changelog.gz
  COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/packaging/debian/changelog' > changelog.gz"
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  WORKING_DIRECTORY ${package_out}
  VERBATIM)
list(APPEND package_outputs ${package_out}/changelog.gz)
add_custom_target(siops_package_files ALL DEPENDS ${package_outputs})

set(SIOPS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/siops-nuva)
install(FILES ${package_out}/siops.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_out}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_SOURCE_DIR}/packaging/debian/README.Debian
        DESTINATION ${SIOPS_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/bash-completion/siops
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(SIOPS_BUILD_GUI)
  install(FILES ${package_out}/siops-nuva.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${SIOPS_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
