# The layer check of the census program: fails when a source of a layer
# includes a header of a layer above it, or calls through the command table
# a layer that is not above it (census/README.md, "Layers" and "Calls
# upward").
#
#   cmake -P <census folder>/tests/check_layers.cmake
#   cmake -DCENSUS_DIR=<census folder> -P check_layers.cmake
#
# Without CENSUS_DIR it checks the census folder it sits in; a relative
# CENSUS_DIR is taken from the current folder. A folder without census
# sources fails the check.
#
# Each layer's sources may include headers of the layers listed for it, and
# every census include names its layer ("common/Waits.h"); a path that climbs
# out of a folder ("../") is refused too. A call through the command table
# (`Commands().<group>.<slot>`, the group named after the layer that answers)
# must go up: to a layer whose links reach the caller's. A call to a layer
# beside (one feature from another), below or the caller's own is refused,
# and so is the table taken outside app without naming a group (it would
# hide who answers).
#
# Within a layer, two files (a unit's header and source: `<layer>/<name>.h`
# and `<layer>/src/<name>.cpp`) may not include each other: when the one's
# files include the other's header and the other's include the one's, the
# check fails (a step both need goes into a unit of its own).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_graph.cmake)

set(problems "")
set(checked 0)
foreach(layer IN LISTS layers)
  census_layer_sources(${layer} sources)
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${CENSUS_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(header MATCHES "\\.\\./")
        list(APPEND problems "${source}: #include \"${header}\" climbs out of its folder")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" first "${header}")
      if(NOT header MATCHES "/")
        list(APPEND problems "${source}: #include \"${header}\" does not name its layer")
      elseif(first IN_LIST layers AND NOT first IN_LIST allowed_${layer})
        list(APPEND problems "${source}: #include \"${header}\" reaches up from ${layer} to ${first}")
      elseif(first STREQUAL layer AND header MATCHES "^[^/]+/(.+)\\.h$")
        set(included ${CMAKE_MATCH_1})
        get_filename_component(unit ${source} NAME_WE)
        if(NOT included STREQUAL unit)
          list(APPEND units_${layer} ${unit})
          list(APPEND includes_${layer}_${unit} ${included})
        endif()
      endif()
    endforeach()
    census_table_calls(${source} calls)
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^([0-9]+):(.*)$" "\\1" line "${call}")
      string(REGEX REPLACE "^([0-9]+):(.*)$" "\\2" group "${call}")
      if(group STREQUAL "")
        if(NOT layer STREQUAL "app" AND NOT layer STREQUAL "common")
          list(APPEND problems "${source}:${line}: takes the command table without naming the layer that answers")
        endif()
      elseif(NOT group IN_LIST layers)
        list(APPEND problems "${source}:${line}: calls the command table's group ${group}, which is no layer")
      elseif(group STREQUAL layer)
        list(APPEND problems "${source}:${line}: calls its own layer ${layer} through the command table")
      elseif(layer IN_LIST allowed_${group})
        # Up: the layer that answers lies above the caller.
      elseif(group IN_LIST allowed_${layer})
        list(APPEND problems "${source}:${line}: calls ${group} below ${layer} through the command table")
      else()
        list(APPEND problems "${source}:${line}: calls ${group} beside ${layer} through the command table")
      endif()
    endforeach()
  endforeach()
  # Two files of the layer that include each other, each pair once.
  if(units_${layer})
    list(REMOVE_DUPLICATES units_${layer})
    list(SORT units_${layer})
  endif()
  foreach(unit IN LISTS units_${layer})
    foreach(other IN LISTS includes_${layer}_${unit})
      if(unit STRLESS other AND unit IN_LIST includes_${layer}_${other})
        set(pair "${layer}: ${unit} and ${other} include each other")
        if(NOT pair IN_LIST problems)
          list(APPEND problems "${pair}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no census source under ${CENSUS_DIR} (give the census folder as CENSUS_DIR)")
endif()
if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "check_layers: ${count} include(s) or call(s) against the layer order:\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} census sources include only their own layer and the layers below, no two files of a layer include each other, and they call only the layers above through the command table")
