# cmake -DSOURCE=<source root> -DFOLDERS="net;chat;..." -P CheckRelativeIncludes.cmake
# A quoted include is looked up beside the including file first, in the source tree, where every
# layer's headers lie: "../search/HandleFile.h" would compile in net/ past the include roots.
# Fails on any include line in the folders that climbs out of a folder.
set(found "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?\\.\\./")
    foreach(h IN LISTS hits)
      file(RELATIVE_PATH rel ${SOURCE} ${f})
      list(APPEND found "${rel}: ${h}")
    endforeach()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " list "${found}")
  message(FATAL_ERROR "Includes that climb out of their folder:\n  ${list}")
endif()
message(STATUS "no climbing include in: ${FOLDERS}")
