# Runs one benchmark program once on one case, so that a benchmark that fails is red in the tests:
# the case named by CASE (its name as --benchmark_list_tests prints it), or the program's first case
# without it, with --benchmark_min_time=0 (one iteration where the case does not fix its own count).
# Fails when the program ends non-zero, when the case is not run, or when a benchmark reports an
# error (SkipWithError: "ERROR OCCURRED" in Google Benchmark's output). With ARGS the program is not
# a Google Benchmark program: it is run with those arguments and must end with zero.
# cmake -DPROGRAM=... [-DCASE=...] [-DARGS=a;b] -P BenchSmoke.cmake
if(ARGS)
  execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "bench-smoke: ${PROGRAM} ${ARGS} ended with ${result}:\n${err}")
  endif()
  message("bench-smoke: ${PROGRAM} ran")
  return()
endif()
if(NOT CASE)
  execute_process(COMMAND ${PROGRAM} --benchmark_list_tests RESULT_VARIABLE result OUTPUT_VARIABLE cases
                  ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "bench-smoke: ${PROGRAM} cannot list its cases (${result}):\n${err}")
  endif()
  string(REGEX MATCH "^[^\n]+" CASE "${cases}")
  if(NOT CASE)
    message(FATAL_ERROR "bench-smoke: ${PROGRAM} lists no case")
  endif()
endif()
# The case's name as a whole-name pattern.
string(REGEX REPLACE "([][.*+?()|^$\\])" "\\\\\\1" pattern "${CASE}")
execute_process(COMMAND ${PROGRAM} "--benchmark_filter=^${pattern}$" --benchmark_min_time=0
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "bench-smoke: ${PROGRAM} ended with ${result} on ${CASE}:\n${err}")
endif()
string(FIND "${out}" "ERROR OCCURRED" error_at)
if(NOT error_at EQUAL -1)
  message(FATAL_ERROR "bench-smoke: ${CASE} of ${PROGRAM} reported an error:\n${err}")
endif()
string(FIND "${out}" "${CASE} " ran_at)
if(ran_at EQUAL -1)
  message(FATAL_ERROR "bench-smoke: ${PROGRAM} did not run ${CASE}:\n${err}")
endif()
message("bench-smoke: ${CASE} of ${PROGRAM} ran")
