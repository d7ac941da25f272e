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
# Within a layer, files (a unit's header and source: `<layer>/<name>.h` and
# `<layer>/src/<name>.cpp` count as one) may not include each other, two
# directly or more in a loop: when a file's includes lead back to it through
# the other files of its layer, the check fails and names the loop's files in
# order (a step both need goes into a unit of its own, below both).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_graph.cmake)

# Breadth first from `start` along the lists `<edges><file>`, among the files
# in `left`: `reached`, the files in the order they are reached (the start
# first), and `from_<file>`, the file each was reached from.
macro(census_reach start edges)
  set(reached ${start})
  set(queue ${start})
  while(NOT "${queue}" STREQUAL "")
    list(POP_FRONT queue at)
    foreach(next IN LISTS ${edges}${at})
      if(next IN_LIST left AND NOT next IN_LIST reached)
        list(APPEND reached ${next})
        set(from_${next} ${at})
        list(APPEND queue ${next})
      endif()
    endforeach()
  endwhile()
endmacro()

# The include loops among the files of `layer` (the units in
# `units_<layer>`, the units each includes in `includes_<layer>_<unit>`),
# one text per knot of files that lead to each other: the shortest loop
# through the knot's first file, in order, and the knot's other files.
function(census_include_loops layer variable)
  # A file that includes no file left, or that no file left includes, is
  # on no loop: taken away in turn, they leave the files on a loop or
  # between two.
  set(left ${units_${layer}})
  foreach(unit IN LISTS left)
    set(into_${unit} "")
  endforeach()
  set(changed TRUE)
  while(changed)
    set(included "")
    set(including "")
    foreach(unit IN LISTS left)
      foreach(other IN LISTS includes_${layer}_${unit})
        if(other IN_LIST left)
          list(APPEND included ${other})
          list(APPEND including ${unit})
        endif()
      endforeach()
    endforeach()
    set(kept "")
    foreach(unit IN LISTS left)
      if(unit IN_LIST included AND unit IN_LIST including)
        list(APPEND kept ${unit})
      endif()
    endforeach()
    list(LENGTH left before)
    list(LENGTH kept after)
    set(left ${kept})
    if(after EQUAL before)
      set(changed FALSE)
    endif()
  endwhile()
  foreach(unit IN LISTS left)
    foreach(other IN LISTS includes_${layer}_${unit})
      if(other IN_LIST left)
        list(APPEND into_${other} ${unit})
      endif()
    endforeach()
  endforeach()

  set(loops "")
  set(placed "")
  foreach(start IN LISTS left)
    if(start IN_LIST placed)
      continue()
    endif()
    # The files the start leads to; the first of them that includes it
    # closes the shortest loop.
    census_reach(${start} includes_${layer}_)
    set(ahead ${reached})
    set(loop "")
    foreach(at IN LISTS ahead)
      if(start IN_LIST includes_${layer}_${at})
        set(loop ${start})
        set(step ${at})
        while(NOT step STREQUAL start)
          list(INSERT loop 1 ${step})
          set(step ${from_${step}})
        endwhile()
        break()
      endif()
    endforeach()
    if("${loop}" STREQUAL "")
      continue()
    endif()
    # The files that lead back to the start: with those it leads to, the
    # knot.
    census_reach(${start} into_)
    set(behind ${reached})
    set(others "")
    foreach(unit IN LISTS ahead)
      if(unit IN_LIST behind)
        list(APPEND placed ${unit})
        if(NOT unit IN_LIST loop)
          list(APPEND others ${unit})
        endif()
      endif()
    endforeach()
    list(LENGTH loop length)
    if(length EQUAL 2)
      list(GET loop 0 one)
      list(GET loop 1 two)
      set(text "${layer}: ${one} and ${two} include each other")
    else()
      list(GET loop 0 first)
      string(REPLACE ";" " -> " path "${loop};${first}")
      set(text "${layer}: a loop of includes: ${path}")
    endif()
    list(LENGTH others extra)
    if(extra EQUAL 1)
      set(text "${text} (${others} is on a loop with them too)")
    elseif(extra GREATER 1)
      list(SORT others)
      list(POP_BACK others last)
      string(REPLACE ";" ", " some "${others}")
      set(text "${text} (${some} and ${last} are on loops with them too)")
    endif()
    list(APPEND loops "${text}")
  endforeach()
  set(${variable} ${loops} PARENT_SCOPE)
endfunction()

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
  # Files of the layer that include each other, two or more in a loop.
  if(units_${layer})
    list(REMOVE_DUPLICATES units_${layer})
    list(SORT units_${layer})
    foreach(unit IN LISTS units_${layer})
      list(REMOVE_DUPLICATES includes_${layer}_${unit})
      list(SORT includes_${layer}_${unit})
    endforeach()
    census_include_loops(${layer} loops)
    list(APPEND problems ${loops})
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no census source under ${CENSUS_DIR} (give the census folder as CENSUS_DIR)")
endif()
if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "check_layers: ${count} include(s) or call(s) against the layer order:\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} census sources include only their own layer and the layers below, no files of a layer include each other, two or more in a loop, and they call only the layers above through the command table")
