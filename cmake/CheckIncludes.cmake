# cmake -DSOURCE=<source root> -DFOLDERS="net;chat;..." -DKIND=widgets|qt|climbing -P CheckIncludes.cmake
# Include lines the include roots cannot stop:
#   widgets   Qt's own include root is on every Qt target's path, so <QtWidgets/QWidget> (or
#             "QtWidgets/QWidget") would compile in a layer that links Qt Core alone: fails when
#             a folder whose layer links no graphical Qt module includes a header of one.
#   qt        the program's own folders speak to the framework, never to Qt, although Qt's include
#             root reaches them through framework_ui: fails on any Qt header there.
#   climbing  a quoted include is looked up beside the including file first, in the source tree
#             where every layer's headers lie, so "../search/HandleFile.h" would compile in net/:
#             fails on any include that climbs out of a folder.
if(KIND STREQUAL "widgets")
  set(pattern "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt(Gui|Widgets|DBus|OpenGL|Svg)/")
  set(what "Graphical Qt headers below framework/ui")
elseif(KIND STREQUAL "qt")
  set(pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z]*/)?(Q[A-Za-z]+|q[a-z_]+\\.h)[\">]")
  set(what "Qt headers in the program's folders")
elseif(KIND STREQUAL "climbing")
  set(pattern "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?\\.\\./")
  set(what "Includes that climb out of their folder")
else()
  message(FATAL_ERROR "KIND is widgets, qt or climbing, not '${KIND}'")
endif()
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} hits REGEX "${pattern}")
    foreach(h IN LISTS hits)
      file(RELATIVE_PATH rel ${SOURCE} ${f})
      list(APPEND found "${rel}: ${h}")
    endforeach()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " list "${found}")
  message(FATAL_ERROR "${what}:\n  ${list}")
endif()
message(STATUS "no ${KIND} include in: ${FOLDERS}")
