# One interface target carries the warning set; every layer links it.
add_library(mirelo_warnings INTERFACE)
target_compile_options(mirelo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wformat=2
  -Wimplicit-fallthrough
  # The one named exception: Qt deprecations.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-declarations>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-deprecated-declarations>)
if(MIRELO_WERROR)
  target_compile_options(mirelo_warnings INTERFACE -Werror)
endif()
