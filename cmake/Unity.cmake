# Unity builds (CMAKE_UNITY_BUILD=ON, as ./test and ./run configure): each target's sources are
# compiled in batches of eight, so the Qt and standard headers are parsed once per batch instead
# of once per source. Included by the top-level CMakeLists.txt after every folder.
#
# The sources listed here define a file-local name (an unnamed-namespace helper, a static, a
# test case table) that another source of the same target defines too; they compile on their
# own, outside the batches. A new clash shows as a "redefinition" or "conflicting declaration"
# error in a Unity/unity_N_cxx.cxx file of the build: add the source named in that error here.
set(VIRDANTEX_UNITY_SOLO
  bench/census-output/map_output_bench.cpp
  bench/census/map_tools_bench.cpp
  bench/scenegraph/cull_osg.cpp
  bench/scenegraph/render_osg.cpp
  census/common/src/ComparisonRules.cpp
  census/common/src/ItemSheetChart.cpp
  census/common/src/OutsideImportRules.cpp
  census/indicators/src/indicador.cpp
  census/indicators/src/tabind.cpp
  census/output/src/Unit46.cpp
  census/shell/src/DataCopyAndImport.cpp
  census/shell/src/ItemSheetWindow.cpp
  census/tests/indicator_rules_test.cpp
  census/tests/item_chart_rules_test.cpp
  census/tests/map_output_screen_test.cpp
  census/tests/map_output_test.cpp
  census/variables/src/VariableHover.cpp
  engine/optimizer-extension/tests/naming_test.cpp
  engine/optimizer/src/actorskingraphs.cpp
  engine/optimizer/tests/converttransform_test.cpp
  engine/scenegraph/src/compiletraversal.cpp
  engine/scenegraph/src/dofshader.cpp
  engine/scenegraph/src/intersect.cpp
  engine/scenegraph/src/mrmcore.cpp
  engine/scenegraph/src/projectiveshadow.cpp
  engine/scenegraph/src/selfshadow.cpp
  engine/scenegraph/src/sgprint.cpp
  engine/scenegraph/src/shaderprocessors.cpp
  engine/scenegraph/src/transform.cpp
  engine/scenegraph/tests/keysearch_test.cpp
  engine/scenegraph/tests/projectiveshadow_test.cpp
  engine/scenegraph/tests/shader_test.cpp
  engine/scenegraph/tests/shaderprocessors_test.cpp
  engine/scenegraph/tests/skeleton_test.cpp
  engine/scenegraph/tests/spheremap_test.cpp
  engine/scenegraph/tests/transform_test.cpp
  platform/bde/src/query.cpp
  platform/bde/src/sql.cpp
  platform/bde/src/table.cpp
  platform/shpio/tests/shape_header_test.cpp
  platform/win/src/language.cpp
  platform/win/src/media.cpp
  platform/zucore/tests/gfx/externalimage_test.cpp
  platform/zucore/tests/gfx/vertexarray_test.cpp
  plugins/flight-simulator/model/tests/collision_test.cpp
  plugins/flight-simulator/model/tests/vehicle_start_test.cpp
  plugins/flight-simulator/tests/flight_start_test.cpp
  plugins/model-loader/src/XMLResolver.cpp
  tools/viewer-host/src/ModelRunner.cpp
)

# virdantex_targets_below(<folder> <out>): every target made in <folder> and below.
function(virdantex_targets_below folder out)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    virdantex_targets_below(${subfolder} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# virdantex_unity_solo_sources(<folder>): marks the listed sources of every target made in
# <folder> and below as compiled on their own.
function(virdantex_unity_solo_sources folder)
  virdantex_targets_below(${folder} targets)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(relative IN_LIST VIRDANTEX_UNITY_SOLO)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

if(CMAKE_UNITY_BUILD)
  virdantex_unity_solo_sources(${PROJECT_SOURCE_DIR})
endif()

# `sources_alone` (./test builds it after the build): every source of a unity batch compiled on its own
# with its target's command and -fsyntax-only (cmake/SourcesAlone.cmake), as a build without unity
# batches compiles it; a source that uses what only a source before it in its batch includes is named.
# It comes after the targets whose sources it compiles, for the files they generate (moc, resources).
function(virdantex_unity_targets folder out)
  set(found)
  virdantex_targets_below(${folder} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(CMAKE_UNITY_BUILD)
  add_custom_target(sources_alone
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            "-DLAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}" -P ${PROJECT_SOURCE_DIR}/cmake/SourcesAlone.cmake
    USES_TERMINAL VERBATIM)
  virdantex_unity_targets(${PROJECT_SOURCE_DIR} unity_targets)
  if(unity_targets)
    add_dependencies(sources_alone ${unity_targets})
  endif()
endif()

# The check itself: in a small unity build of three sources, the second uses std::string that only the
# first includes; the third includes it itself. The check names the second, and only it.
set(alone_sample ${CMAKE_BINARY_DIR}/sources-alone-sample)
file(WRITE ${alone_sample}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\nproject(sample LANGUAGES CXX)\nset(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
  "add_library(sample OBJECT includes.cpp borrows.cpp own.cpp)\n")
file(WRITE ${alone_sample}/includes.cpp "#include <string>\nstd::string first() { return \"a\"; }\n")
file(WRITE ${alone_sample}/borrows.cpp "std::string second() { return \"b\"; }\n")
file(WRITE ${alone_sample}/own.cpp "#include <string>\nstd::string third() { return \"c\"; }\n")
add_test(NAME sources_alone_names_a_source_that_borrows_an_include
  COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${alone_sample} ${alone_sample}/build
          --build-generator ${CMAKE_GENERATOR} --build-options -DCMAKE_UNITY_BUILD=ON
          --test-command ${CMAKE_COMMAND} -DBUILD_DIR=${alone_sample}/build -DSOURCE_DIR=${alone_sample} -DBASE=all
                         -P ${PROJECT_SOURCE_DIR}/cmake/SourcesAlone.cmake)
set_tests_properties(sources_alone_names_a_source_that_borrows_an_include PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "sources-alone: 1 source\\(s\\) that do not compile on their own[^:]*:[ \t\r\n]+borrows.cpp \\(sample\\)")
