# Installation beyond the binaries (each target installs itself) and the Debian package.
#   cmake --install <build> --prefix /tmp/inst
#   cd <build> && cpack          -> mirelo_<version>_<arch>.deb
include(GNUInstallDirs)

set(MIRELO_DIST ${PROJECT_SOURCE_DIR}/dist)

install(FILES ${MIRELO_DIST}/mirelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MIRELO_DIST}/org.mirelo.Mirelo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MIRELO_DIST}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirelo)

foreach(size 16 32 48)
  install(FILES ${MIRELO_DIST}/icons/${size}x${size}/mirelo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The program's own picture when it is there; a placeholder of the same shape otherwise.
if(EXISTS ${PROJECT_SOURCE_DIR}/res/icons/mirelo.svg)
  set(MIRELO_SCALABLE_ICON ${PROJECT_SOURCE_DIR}/res/icons/mirelo.svg)
else()
  set(MIRELO_SCALABLE_ICON ${MIRELO_DIST}/icons/mirelo-placeholder.svg)
endif()
install(FILES ${MIRELO_SCALABLE_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME mirelo.svg)

# Manual pages, compressed as Debian installs them (-n: no time stamp, so builds repeat byte for byte).
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
  set(MIRELO_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${MIRELO_CHANGELOG}
    COMMAND ${GZIP_EXECUTABLE} -9nc ${MIRELO_DIST}/changelog > ${MIRELO_CHANGELOG}
    DEPENDS ${MIRELO_DIST}/changelog VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${MIRELO_CHANGELOG})
  install(FILES ${MIRELO_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirelo)
endif()
foreach(page mirelo.1 mirelo-peer.1)
  if(GZIP_EXECUTABLE)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${GZIP_EXECUTABLE} -9nc ${MIRELO_DIST}/${page} > ${gz}
      DEPENDS ${MIRELO_DIST}/${page} VERBATIM)
    list(APPEND MIRELO_MAN_PAGES ${gz})
  else()
    list(APPEND MIRELO_MAN_PAGES ${MIRELO_DIST}/${page})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MIRELO_MAN_PAGES})
install(FILES ${MIRELO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mirelo developers")
# The address users and Debian's tools write to; set it to the real one when building a release.
set(MIRELO_MAINTAINER "mirelo developers <mirelo@mirelo.example>" CACHE STRING "Package maintainer")
set(CPACK_PACKAGE_CONTACT "${MIRELO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-to-one text chat with a partner found by a matchmaking server")
# Debian wants the long description in short lines; CPack puts the summary in front of it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "mirelo is a desktop client for one-to-one text chat between strangers,\n"
  "with a Japanese user interface. It finds a partner through a matchmaking\n"
  "server and chats through the relay that the server names.\n"
  "The package also holds mirelo-peer, a small local matchmaking server and\n"
  "relay with a partner bot, for trying the client on one machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; what it cannot see is named here: Qt's platform plugins,
# its Japanese translation, the Japanese UI font and the font that has what that one lacks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk, fonts-dejavu-core")
# Qt's Wayland platform, without which a Wayland session falls back to X11 or shows no window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# Built twice, the package has the same bytes: the file times in its archives are
# SOURCE_DATE_EPOCH, by default the last commit's time, read when cpack runs (the build paths are
# kept out of the binaries by -ffile-prefix-map, cmake/Hardening.cmake).
find_package(Git QUIET)
configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageTime.cmake.in ${PROJECT_BINARY_DIR}/PackageTime.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PackageTime.cmake)
include(CPack)
