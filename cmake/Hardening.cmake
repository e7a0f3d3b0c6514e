# The hardening flags Debian builds its packages with (fortify, stack protector, relro, now), as
# dpkg-buildflags gives them, for what the package ships: the layers and the two programs link
# mirelo_hardening (tests and benchmarks do not). The optimisation and debug flags stay the build
# type's. Off in sanitizer builds, where fortified functions hide what the sanitizers would report.
option(MIRELO_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
add_library(mirelo_hardening INTERFACE)
# The source and build folders' paths stay out of the debug information and __FILE__, so the same
# sources built in two folders give the same binaries (and GNU build ids), as Debian builds them.
# The build folder comes last, as it may lie inside the source folder and the last match wins.
target_compile_options(mirelo_hardening INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                                                  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT MIRELO_HARDENING OR MIRELO_SANITIZE OR NOT DPKG_BUILDFLAGS)
  return()
endif()

function(mirelo_buildflags var out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${var}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

mirelo_buildflags(CPPFLAGS cppflags)
mirelo_buildflags(CXXFLAGS cxxflags)
mirelo_buildflags(LDFLAGS ldflags)
set(hardening)
foreach(flag IN LISTS cppflags cxxflags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE|^-fstack-protector|^-fstack-clash-protection|^-fcf-protection")
    list(APPEND hardening ${flag})
  endif()
endforeach()
set(hardening_link)
foreach(flag IN LISTS ldflags)
  if(flag MATCHES "^-Wl,-z,")
    list(APPEND hardening_link ${flag})
  endif()
endforeach()
list(REMOVE_DUPLICATES hardening)
# Fortify needs the optimiser; without it glibc's headers warn, and warnings are errors here.
foreach(flag IN LISTS hardening)
  target_compile_options(mirelo_hardening INTERFACE $<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
target_link_options(mirelo_hardening INTERFACE ${hardening_link})
message(STATUS "Hardening: ${hardening} ${hardening_link}")
