# One interface target carries the warning set; every layer links it.
add_library(mirelo_warnings INTERFACE)
target_compile_options(mirelo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wformat=2
  -Wimplicit-fallthrough)
# Deprecations stay on. Qt's headers come in as system headers, so what is reported (and, with
# MIRELO_WERROR, fatal) is our own code calling a deprecated interface, never Qt's own insides.
if(MIRELO_WERROR)
  target_compile_options(mirelo_warnings INTERFACE -Werror)
endif()
