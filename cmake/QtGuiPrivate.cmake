# Tests that drive Qt's platform side (queued window-system input, the accessibility switch) need
# Qt's private headers (qt6-base-private-dev). Links them into TARGET and defines DEFINITION=1 when
# HEADER (below QtGui/) is there; otherwise says what TARGET leaves untested.
function(mirelo_use_qt_gui_private target header definition untested)
  set(dir "")
  if(TARGET Qt6::GuiPrivate)
    get_target_property(dirs Qt6::GuiPrivate INTERFACE_INCLUDE_DIRECTORIES)
    list(GET dirs 0 dir)
  endif()
  if(dir AND EXISTS "${dir}/QtGui/${header}")
    target_link_libraries(${target} PRIVATE Qt6::GuiPrivate)
    target_compile_definitions(${target} PRIVATE ${definition}=1)
  else()
    message(STATUS "${target}: no Qt private headers (qt6-base-private-dev); ${untested}")
  endif()
endfunction()
