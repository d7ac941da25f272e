# The calls through the command table (common/Commands.h) of the census
# program, counted by the layer of the caller and the layer that answers
# (the slot's group): the lines that call a layer above, those that call a
# layer beside (one feature from another), below, or the caller's own layer.
# Only the calls upward belong in the table (census/README.md, "Calls
# upward"); check_layers.cmake fails on any other.
#
#   cmake -P <census folder>/tests/table_calls.cmake
#   cmake -DCENSUS_DIR=<census folder> -P table_calls.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_graph.cmake)

set(pairs "")
set(kinds up beside down own)
foreach(kind IN LISTS kinds)
  set(total_${kind} 0)
endforeach()
foreach(layer IN LISTS layers)
  census_layer_sources(${layer} sources)
  foreach(source IN LISTS sources)
    census_table_calls(${source} calls)
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^([0-9]+):(.*)$" "\\1" line "${call}")
      string(REGEX REPLACE "^([0-9]+):(.*)$" "\\2" group "${call}")
      if(group STREQUAL "" OR NOT group IN_LIST layers)
        continue()
      endif()
      if(group STREQUAL layer)
        set(kind own)
      elseif(layer IN_LIST allowed_${group})
        set(kind up)
      elseif(group IN_LIST allowed_${layer})
        set(kind down)
      else()
        set(kind beside)
      endif()
      set(pair "${kind} ${layer} -> ${group}")
      if(NOT pair IN_LIST pairs)
        list(APPEND pairs "${pair}")
        set(count_${kind}_${layer}_${group} 0)
      endif()
      math(EXPR count_${kind}_${layer}_${group} "${count_${kind}_${layer}_${group}} + 1")
      math(EXPR total_${kind} "${total_${kind}} + 1")
    endforeach()
  endforeach()
endforeach()

list(SORT pairs)
math(EXPR all "${total_up} + ${total_beside} + ${total_down} + ${total_own}")
message("lines that call through the command table: ${all}")
foreach(kind IN LISTS kinds)
  message("  ${kind}: ${total_${kind}}")
  foreach(pair IN LISTS pairs)
    if(pair MATCHES "^${kind} ([^ ]+) -> ([^ ]+)$")
      message("    ${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}: ${count_${kind}_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}}")
    endif()
  endforeach()
endforeach()
