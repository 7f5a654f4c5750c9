# Fails when the product's code puts a system's or a library's own English text into what a user
# reads: the C library's strerror, a std::error_code's message(), a Qt device's errorString(), the
# spreadsheet library's lxw_strerror. The reasons come from the program's Portuguese table
# (shell/system_error_text.h) instead. Run as
#   cmake -DROOT=<source dir> -P check_system_texts.cmake
set(found "")
foreach(folder app bimonthly collector relationship shell)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(RELATIVE_PATH rel ${ROOT} ${source})
    file(STRINGS ${source} lines REGEX "(strerror|\\.message\\(\\)|errorString\\(\\)|lxw_strerror)")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      if(line MATCHES "^//")
        continue()  # a comment naming them
      endif()
      string(APPEND found "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "English system texts on their way to a user:\n${found}")
endif()
message(STATUS "every system reason goes through the Portuguese table")
