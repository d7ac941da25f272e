# The census layers and the order between them, for the scripts of this
# folder (check_layers.cmake, table_calls.cmake), read from the layers'
# CMakeLists.txt under CENSUS_DIR.
#
# Sets `layers` (every layer's name), `allowed_<layer>` (the layer itself
# and every layer its links reach: what it may include and call directly)
# and `census_layer_sources(<layer> <variable>)`, the layer's sources.
#
# Without CENSUS_DIR it reads the census folder this file sits in; a
# relative CENSUS_DIR is taken from the current folder.
if(NOT CENSUS_DIR)
  get_filename_component(CENSUS_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(CENSUS_DIR "${CENSUS_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
if(NOT IS_DIRECTORY "${CENSUS_DIR}")
  message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${CENSUS_DIR} is not a folder")
endif()

# Every <layer>/CMakeLists.txt that makes a library with
# census_layer(<layer> LINKS census_<below> ... SOURCES ...) names a layer,
# and a layer may include itself and every layer its links reach.
file(GLOB layer_lists RELATIVE ${CENSUS_DIR} ${CENSUS_DIR}/*/CMakeLists.txt)
set(layers "")
foreach(list_file IN LISTS layer_lists)
  file(READ ${CENSUS_DIR}/${list_file} text)
  if(NOT text MATCHES "census_layer\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]+LINKS([^)]*)SOURCES")
    continue()
  endif()
  set(layer ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "census_[A-Za-z0-9_]+" links "${CMAKE_MATCH_2}")
  list(TRANSFORM links REPLACE "^census_" "")
  list(APPEND layers ${layer})
  set(allowed_${layer} ${layer} ${links})
endforeach()
# Each layer's list closed over the lists of the layers it names.
set(grown TRUE)
while(grown)
  set(grown FALSE)
  foreach(layer IN LISTS layers)
    foreach(below IN LISTS allowed_${layer})
      foreach(reached IN LISTS allowed_${below})
        if(NOT reached IN_LIST allowed_${layer})
          list(APPEND allowed_${layer} ${reached})
          set(grown TRUE)
        endif()
      endforeach()
    endforeach()
  endforeach()
endwhile()

# The headers and sources of `layer`, relative to CENSUS_DIR, in order.
function(census_layer_sources layer variable)
  file(GLOB_RECURSE sources RELATIVE ${CENSUS_DIR} ${CENSUS_DIR}/${layer}/*.h ${CENSUS_DIR}/${layer}/*.cpp)
  list(SORT sources)
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# The calls through the command table in `source` (relative to CENSUS_DIR),
# one entry a line outside comments: `<line>:<group>` for each group a
# `Commands().<group>.` on it names, `<line>:` for a `Commands()` that names no
# group (the table held by another name). The line is the source's line
# number.
function(census_table_calls source variable)
  file(READ ${CENSUS_DIR}/${source} text)
  set(calls "")
  if(NOT text MATCHES "Commands\\(\\)")
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  # One list entry a line: the characters CMake lists treat as their own
  # (";" and the brackets) are taken out first.
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "Commands\\(\\)")
      continue()
    endif()
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])Commands\\(\\)[ \t]*(\\.[ \t]*[A-Za-z0-9_]+)?" found "${code}")
    foreach(call IN LISTS found)
      string(REGEX REPLACE "^[^A-Za-z0-9_]?Commands\\(\\)[ \t]*\\.?[ \t]*" "" group "${call}")
      if(NOT "${number}:${group}" IN_LIST calls)
        list(APPEND calls "${number}:${group}")
      endif()
    endforeach()
  endforeach()
  set(${variable} ${calls} PARENT_SCOPE)
endfunction()
