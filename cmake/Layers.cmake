# Layers: one static library each, linked in one direction. Every layer gets an include root of
# its own under the build tree that holds only the folders (or single headers) it exposes, so a
# layer sees its own headers and those of the layers it links, and an upward include fails to
# compile instead of waiting for the linker.
#
#   mirelo_layer(<name> EXPOSE <folder or header>... [INTERNAL <folder or header>...]
#                [SOURCES <file>...])
#
# EXPOSE paths are relative to the source root and keep their place in include lines
# ("framework/core" exposes "framework/core/CString.h"). INTERNAL paths are the layer's own: its
# sources see them, and so does what links <name>_internal (its tests, and the few layers the
# README's graph shows with it); everything else sees only the EXPOSE paths.
function(mirelo_include_root name)
  cmake_parse_arguments(L "" "" "EXPOSE" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(path ${L_EXPOSE})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(MIRELO_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

function(mirelo_layer name)
  cmake_parse_arguments(L "" "" "EXPOSE;INTERNAL;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    message(FATAL_ERROR "layer ${name} has no sources")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  set_property(GLOBAL APPEND PROPERTY MIRELO_LAYERS ${name})
  mirelo_include_root(${name} EXPOSE ${L_EXPOSE})
  target_include_directories(${name} PUBLIC ${MIRELO_INCLUDE_ROOT})
  target_link_libraries(${name} PRIVATE mirelo_warnings mirelo_hardening)
  if(L_INTERNAL)
    mirelo_include_root(${name}_internal EXPOSE ${L_INTERNAL})
    target_include_directories(${name} PRIVATE ${MIRELO_INCLUDE_ROOT})
    # A layer of its own in the graph, so that a new user of the private headers shows there.
    add_library(${name}_internal INTERFACE)
    target_include_directories(${name}_internal INTERFACE ${MIRELO_INCLUDE_ROOT})
    target_link_libraries(${name}_internal INTERFACE ${name})
    set_property(GLOBAL APPEND PROPERTY MIRELO_LAYERS ${name}_internal)
  endif()
endfunction()

# Writes each layer's direct dependencies (our layers and Qt modules) to layers.txt, one line per
# layer, for the test that compares them with the graph drawn in the README.
function(mirelo_write_layer_graph)
  get_property(layers GLOBAL PROPERTY MIRELO_LAYERS)
  set(out "")
  foreach(layer ${layers})
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${layer} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${layer} LINK_LIBRARIES)
    endif()
    set(deps "")
    foreach(dep ${links})
      if(dep IN_LIST layers OR dep MATCHES "^Qt6::")
        list(APPEND deps ${dep})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES deps)
    list(SORT deps)
    list(JOIN deps " " deps)
    string(APPEND out "${layer}: ${deps}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${out}")
endfunction()
