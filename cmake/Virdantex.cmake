# Helpers shared by every folder.

# virdantex_add_test(<name> LABELS <unit|gui|slow...> SOURCES ... LIBS ... [QT] [TIMEOUT s])
# Builds one GoogleTest executable and registers its tests with CTest.
# QT: the tests need a Qt platform; they run with QT_QPA_PLATFORM=offscreen.
function(virdantex_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_QT)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/cmake/qt_offscreen.cpp)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The code under test keeps the build's optimisation; the test sources themselves are
  # compiled without optimisation (-O0) in optimised builds: they are most of what the build
  # compiles, and -O0 compiles them with about three quarters of the processor time of -O1.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  # In a unity batch each test source is included by the batch file, so gcc takes it for a header and
  # warns (-Wsubobject-linkage) of every test class derived from a fixture of the source's unnamed
  # namespace: gtest defines its TEST_F and TEST_P classes outside that namespace. The source compiled
  # on its own (a build without batches, sources_alone) does not warn, and such a class is defined in
  # one source only. The batches of the tests switch that warning off; program code keeps it.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE [=[
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
#endif]=])
  # The processes of one census test program share a temporary folder of their own, so another
  # test program running beside them is never taken for a run that ended. The program sets it
  # itself: the discovered tests' properties take one value each, so ENVIRONMENT holds one
  # variable.
  if(name MATCHES "^census_")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/test_temporary_folder.cpp)
    target_compile_definitions(${name} PRIVATE VIRDANTEX_TEST_TMPDIR="${CMAKE_BINARY_DIR}/test-tmp/${name}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "LC_ALL=C.UTF-8")
endfunction()

# virdantex_add_bench(<name> SOURCES ... LIBS ... [SMOKE <case>] [SMOKE_ARGS ...]): a Google
# Benchmark program in bin/, and its test bench_smoke_<name> (label bench): the program run once on
# one case (cmake/BenchSmoke.cmake), the one named by SMOKE (its cheapest) or else its first, red when
# the program fails or a benchmark reports an error. SMOKE_ARGS: a program that is no Google Benchmark
# program, run with these arguments.
function(virdantex_add_bench name)
  cmake_parse_arguments(B "" "SMOKE" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME bench_smoke_${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> "-DCASE=${B_SMOKE}" "-DARGS=${B_SMOKE_ARGS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/BenchSmoke.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(bench_smoke_${name} PROPERTIES LABELS bench TIMEOUT 600
    ENVIRONMENT "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen")
endfunction()

# virdantex_add_subfolders(): adds every subfolder of the current folder
# that has a CMakeLists.txt, in name order. A subfolder named in
# VIRDANTEX_FOLDERS is left to the top level, which adds it in its place.
function(virdantex_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt AND NOT folder IN_LIST VIRDANTEX_FOLDERS)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# virdantex_find_shapelib(): the imported target Shapelib::shp (shapelib's
# library with the folder of shapefil.h), found once for the whole build:
# through pkg-config where shapelib lists itself, else by its file names.
function(virdantex_find_shapelib)
  if(TARGET Shapelib::shp)
    return()
  endif()
  pkg_check_modules(SHAPELIB QUIET IMPORTED_TARGET GLOBAL shapelib)
  if(SHAPELIB_FOUND)
    add_library(Shapelib::shp ALIAS PkgConfig::SHAPELIB)
  else()
    virdantex_import_library(Shapelib::shp LIBRARY shp HEADER shapefil.h)
  endif()
endfunction()

# virdantex_import_library(<target> LIBRARY <name> HEADER <file>): the
# imported target <target> made of the library <name> and the folder that
# holds <file>, both found by their file names; a target already made is
# kept as it is.
function(virdantex_import_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LIBRARY;HEADER" "")
  if(TARGET ${target})
    return()
  endif()
  # The cache names come from the target's namespace: Uemf::uemf is found
  # as UEMF_LIBRARY and UEMF_INCLUDE_DIR.
  string(REGEX REPLACE "::.*" "" id "${target}")
  string(TOUPPER "${id}" id)
  find_library(${id}_LIBRARY ${ARG_LIBRARY} REQUIRED)
  find_path(${id}_INCLUDE_DIR ${ARG_HEADER} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${${id}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${id}_INCLUDE_DIR})
endfunction()

# virdantex_add_clang_check(<name> TARGET <target> SOURCES ...): a test per
# source (label unit) that compiles it with clang to LLVM IR at -O0, with the
# target's include folders and definitions, and fails on any error. Code
# built for an instruction set by target attributes or pragmas is checked
# this way: clang reports an intrinsic used outside its target only while
# generating code, so a syntax check alone would pass it.
function(virdantex_add_clang_check name)
  cmake_parse_arguments(C "" "TARGET" "SOURCES" ${ARGN})
  find_program(VIRDANTEX_CLANGXX NAMES clang++ clang++-14)
  set(includes "$<TARGET_PROPERTY:${C_TARGET},INCLUDE_DIRECTORIES>")
  set(definitions "$<TARGET_PROPERTY:${C_TARGET},COMPILE_DEFINITIONS>")
  foreach(source IN LISTS C_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    if(VIRDANTEX_CLANGXX)
      add_test(NAME ${name}_${stem}
        COMMAND ${VIRDANTEX_CLANGXX} -std=c++20 -O0 -emit-llvm -S -o /dev/null
                "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
                ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        COMMAND_EXPAND_LISTS)
    else()
      add_test(NAME ${name}_${stem}
        COMMAND sh -c "echo 'clang++ is not installed (scripts/install-deps installs it)' >&2; exit 1")
    endif()
    set_tests_properties(${name}_${stem} PROPERTIES LABELS unit TIMEOUT 120)
  endforeach()
endfunction()

# virdantex_check_case_names(<test program>): a test that fails when the program
# lists a parameterised case by its bytes ("40-byte object <...>") instead of a
# name (a PrintTo for the case's type names it).
function(virdantex_check_case_names name)
  add_test(NAME ${name}.case_names
    COMMAND sh -c "! \"$1\" --gtest_list_tests | grep 'byte object'" sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name}.case_names PROPERTIES LABELS unit)
endfunction()
