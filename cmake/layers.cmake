# Each library's headers are reachable only from the targets that link it. A library gets an include
# root of its own in the build tree, build/include/<library>/, that holds its listed headers alone,
# as symbolic links named as in the source tree ("shell/data_module.h"); the source root itself is no
# include directory. A layer therefore sees its own headers and, through what it links, those of the
# layers below it; an upper layer's header is "No such file" (tests/layering checks it).

# siops_header_root(<target> <PUBLIC|PRIVATE|INTERFACE> <files...>): the include root of <target>,
# made of the headers (*.h) among <files>.
function(siops_header_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh at each configure: a header taken off the list is gone from the root too.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(file IN LISTS ARGN)
    if(file MATCHES "\\.h$")
      get_filename_component(folder ${root}/${file} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${file} ${root}/${file} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# siops_library(<name> <files...>): a static library of the listed files (paths from the source
# root) with the project's warnings and its include root.
function(siops_library name)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE paths)
  add_library(${name} STATIC ${paths})
  target_link_libraries(${name} PRIVATE siops_warnings)
  siops_header_root(${name} PUBLIC ${ARGN})
endfunction()
