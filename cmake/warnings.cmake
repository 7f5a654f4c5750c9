# siops_warnings: the compiler options every library, program and test of the tree links (PRIVATE):
# the warnings we keep clean, -Werror when SIOPS_WERROR is on, and the sanitizers when a sanitizer
# build asks for them. Third-party headers (Qt, Firebird, GoogleTest, ...) come in as system include
# directories, so their warnings are not ours.
option(SIOPS_WERROR "Treat compiler warnings as errors (scripts/build.sh turns it on)" OFF)
option(SIOPS_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SIOPS_TSAN "Build with ThreadSanitizer" OFF)

add_library(siops_warnings INTERFACE)
target_compile_options(siops_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-qual -Wold-style-cast -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wextra-semi
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
  $<$<BOOL:${SIOPS_WERROR}>:-Werror>)
if(SIOPS_ASAN)
  target_compile_options(siops_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(siops_warnings INTERFACE -fsanitize=address,undefined)
endif()
if(SIOPS_TSAN)
  target_compile_options(siops_warnings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(siops_warnings INTERFACE -fsanitize=thread)
endif()
