# Reads the layer table (LayerTable.cmake) and builds layers from it. Used by
# src/CMakeLists.txt and, in script mode, by the include check and the seal
# test, so that the build and the checks read the same rows.
#
# For each row <name>: TOLVANE_LAYER_<name>_FOLDER (under src/, "-" for a
# layer of other layers), _PUBLIC, _PRIVATE, _ROOTS and _TARGET.

macro(tolvane_layer_rule name folder)
  cmake_parse_arguments(_rule "" "TARGET" "PUBLIC;PRIVATE;ROOTS" ${ARGN})
  if(_rule_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "layer table, row ${name}: unknown words ${_rule_UNPARSED_ARGUMENTS}")
  endif()
  list(APPEND TOLVANE_LAYERS ${name})
  set(TOLVANE_LAYER_${name}_FOLDER ${folder})
  set(TOLVANE_LAYER_${name}_PUBLIC ${_rule_PUBLIC})
  set(TOLVANE_LAYER_${name}_PRIVATE ${_rule_PRIVATE})
  set(TOLVANE_LAYER_${name}_ROOTS ${_rule_ROOTS})
  if(_rule_TARGET)
    set(TOLVANE_LAYER_${name}_TARGET ${_rule_TARGET})
  else()
    set(TOLVANE_LAYER_${name}_TARGET tolvane_${name})
  endif()
endmacro()

set(TOLVANE_LAYERS "")
include(${CMAKE_CURRENT_LIST_DIR}/LayerTable.cmake)

# The layers a layer's own files see, as the build links it: the layers on
# its row and everything those reach through PUBLIC links (a ROOTS row sees
# its roots alone).
function(tolvane_layer_visible name out)
  if(TOLVANE_LAYER_${name}_ROOTS)
    set(${out} ${TOLVANE_LAYER_${name}_ROOTS} PARENT_SCOPE)
    return()
  endif()
  set(seen "")
  set(todo ${TOLVANE_LAYER_${name}_PUBLIC} ${TOLVANE_LAYER_${name}_PRIVATE})
  while(todo)
    list(POP_FRONT todo layer)
    if(layer IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${layer})
    list(APPEND todo ${TOLVANE_LAYER_${layer}_PUBLIC})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The layers a row names, a layer of layers (`core`) standing for its members.
function(tolvane_layer_named name out)
  set(named "")
  set(todo ${TOLVANE_LAYER_${name}_PUBLIC} ${TOLVANE_LAYER_${name}_PRIVATE} ${TOLVANE_LAYER_${name}_ROOTS})
  while(todo)
    list(POP_FRONT todo layer)
    if(layer IN_LIST named)
      continue()
    endif()
    list(APPEND named ${layer})
    if(TOLVANE_LAYER_${layer}_FOLDER STREQUAL "-")
      list(APPEND todo ${TOLVANE_LAYER_${layer}_PUBLIC})
    endif()
  endwhile()
  set(${out} ${named} PARENT_SCOPE)
endfunction()

# Stops with the reason when a row names an unknown layer, a layer named by
# ROOTS has no include root, or a layer sees more than its row names.
function(tolvane_check_layer_table)
  foreach(name IN LISTS TOLVANE_LAYERS)
    foreach(used IN LISTS TOLVANE_LAYER_${name}_PUBLIC TOLVANE_LAYER_${name}_PRIVATE
                          TOLVANE_LAYER_${name}_ROOTS)
      if(NOT used IN_LIST TOLVANE_LAYERS)
        message(FATAL_ERROR "layer table, row ${name}: no layer ${used}")
      endif()
      if(used STREQUAL name)
        message(FATAL_ERROR "layer table, row ${name}: a layer does not use itself")
      endif()
    endforeach()
    tolvane_layer_visible(${name} visible)
    tolvane_layer_named(${name} named)
    foreach(seen IN LISTS visible)
      if(NOT seen IN_LIST named)
        message(FATAL_ERROR "layer table, row ${name}: it sees ${seen} through a PUBLIC link; "
                            "name ${seen} on its row or link the layer that brings it PRIVATE")
      endif()
    endforeach()
  endforeach()
endfunction()

# Whether other layers can include a layer's headers: it is a library of its
# own folder (tolvane_<layer>), reached as "<leaf>/<File>.h".
function(tolvane_layer_has_root name out)
  if(TOLVANE_LAYER_${name}_FOLDER STREQUAL "-" OR
     NOT TOLVANE_LAYER_${name}_TARGET STREQUAL "tolvane_${name}")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(_tolvane_targets_of out)
  set(targets "")
  foreach(layer IN LISTS ARGN)
    list(APPEND targets ${TOLVANE_LAYER_${layer}_TARGET})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# tolvane_layer(<layer> [SOURCES ...] [LIBS ...]): the library of a row, with
# an include root that holds its folder alone (a link in
# build/include/<target>/), linked to the layers of its row as the row says.
# LIBS are the outside libraries it uses. A row without a folder is an
# interface library of its PUBLIC layers.
function(tolvane_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT name IN_LIST TOLVANE_LAYERS)
    message(FATAL_ERROR "tolvane_layer(${name}): not a row of the layer table")
  endif()
  set(target ${TOLVANE_LAYER_${name}_TARGET})
  _tolvane_targets_of(public ${TOLVANE_LAYER_${name}_PUBLIC})
  _tolvane_targets_of(private ${TOLVANE_LAYER_${name}_PRIVATE})
  if(TOLVANE_LAYER_${name}_FOLDER STREQUAL "-")
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${public})
    return()
  endif()
  set(folder ${TOLVANE_LAYER_${name}_FOLDER})
  get_filename_component(leaf ${folder} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${leaf})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${leaf} SYMBOLIC)
  endif()
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC tolvane_warnings ${public} ${L_LIBS} PRIVATE ${private})
endfunction()

# Links a program of a row (its target made elsewhere) to the layers of its
# row; a ROOTS row gets those layers' include roots and links nothing.
function(tolvane_layer_links name)
  set(target ${TOLVANE_LAYER_${name}_TARGET})
  _tolvane_targets_of(public ${TOLVANE_LAYER_${name}_PUBLIC})
  _tolvane_targets_of(private ${TOLVANE_LAYER_${name}_PRIVATE})
  target_link_libraries(${target} PUBLIC ${public} PRIVATE ${private})
  foreach(layer IN LISTS TOLVANE_LAYER_${name}_ROOTS)
    target_include_directories(${target} PUBLIC
      ${CMAKE_BINARY_DIR}/include/${TOLVANE_LAYER_${layer}_TARGET})
  endforeach()
endfunction()
