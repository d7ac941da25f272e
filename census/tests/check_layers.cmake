# The layer check of the census program: fails when a source of a layer
# includes a header of a layer above it (census/README.md, "Layers").
#
#   cmake -DCENSUS_DIR=<census folder> -P check_layers.cmake
#
# Each layer's sources may include headers of the layers listed for it, and
# every census include names its layer ("common/Waits.h"); a path that climbs
# out of a folder ("../") is refused too. The lists follow the links of the
# layers' libraries in census/*/CMakeLists.txt.
cmake_minimum_required(VERSION 3.25)
if(NOT CENSUS_DIR)
  message(FATAL_ERROR "check_layers: set CENSUS_DIR to the census folder")
endif()

set(layers common shell thematic catalogue indicators output start app)
set(allowed_common common)
set(allowed_shell shell common)
set(allowed_thematic thematic shell common)
set(allowed_catalogue catalogue shell common)
set(allowed_indicators indicators shell common)
set(allowed_output output shell common)
set(allowed_start start shell common)
set(allowed_app app thematic catalogue indicators output start shell common)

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

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "check_layers: ${count} include(s) against the layer order:\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} census sources include only their own layer and the layers below")
