# cmake -DSOURCE=<source root> -DFOLDERS="net;chat;..." -P CheckQtIncludes.cmake
# Qt's own include root is on every Qt target's path, so <QtWidgets/QWidget> would compile in a
# layer that links Qt Core alone; the include roots cannot stop it. Fails when a folder whose
# layer links no graphical Qt module includes a header of one.
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Qt(Gui|Widgets|DBus|OpenGL|Svg)/")
    foreach(h IN LISTS hits)
      file(RELATIVE_PATH rel ${SOURCE} ${f})
      list(APPEND found "${rel}: ${h}")
    endforeach()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " list "${found}")
  message(FATAL_ERROR "Graphical Qt headers below framework/ui:\n  ${list}")
endif()
message(STATUS "no graphical Qt header in: ${FOLDERS}")
