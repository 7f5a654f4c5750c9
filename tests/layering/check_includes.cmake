# Fails when a source includes a header of a layer above its own. Run as
#   cmake -DROOT=<source dir> -P check_includes.cmake
# The layers, bottom up: shell; relationship and collector (side by side); bimonthly; app. A core
# folder never includes a window header (*/ui/); a window folder includes the core and windows of
# its own layer and of the layers below.
set(allowed_shell shell)
set(allowed_relationship shell relationship)
set(allowed_collector shell collector)
set(allowed_bimonthly shell relationship collector bimonthly)

set(violations "")
foreach(layer shell relationship collector bimonthly)
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source ${sources})
    file(RELATIVE_PATH rel ${ROOT} ${source})
    string(REGEX MATCH "^[a-z_]+/ui/" in_ui "${rel}")
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^([a-z_]+)/" top "${header}")
      set(top "${CMAKE_MATCH_1}")
      if(top STREQUAL "" OR NOT EXISTS ${ROOT}/${top})
        continue()  # a generated or library header
      endif()
      list(FIND allowed_${layer} ${top} ok)
      if(ok EQUAL -1)
        string(APPEND violations "  ${rel}: ${header} (a layer above ${layer})\n")
      elseif(NOT in_ui AND header MATCHES "/ui/")
        string(APPEND violations "  ${rel}: ${header} (a window header in the core)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Upward includes:\n${violations}")
endif()
message(STATUS "no upward include")
