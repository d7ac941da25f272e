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
  set(env "LC_ALL=C.UTF-8")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# virdantex_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program in bin/.
function(virdantex_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
