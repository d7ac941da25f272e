# The layer check of the census program: fails when a source of a layer
# includes a header of a layer above it (census/README.md, "Layers").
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
# out of a folder ("../") is refused too.
cmake_minimum_required(VERSION 3.25)
if(NOT CENSUS_DIR)
  get_filename_component(CENSUS_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(CENSUS_DIR "${CENSUS_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
if(NOT IS_DIRECTORY "${CENSUS_DIR}")
  message(FATAL_ERROR "check_layers: ${CENSUS_DIR} is not a folder")
endif()

# The layers and what each may include follow the links of the layers'
# libraries: every <layer>/CMakeLists.txt that makes one with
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

set(problems "")
set(checked 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${CENSUS_DIR} ${CENSUS_DIR}/${layer}/*.h ${CENSUS_DIR}/${layer}/*.cpp)
  list(SORT sources)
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
  message(FATAL_ERROR "check_layers: ${count} include(s) against the layer order:\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} census sources include only their own layer and the layers below")
