# Installs the build in BUILD_DIR into WORK_DIR/prefix and compiles every installed header on its own
# with COMPILER (cmake/header-check), the way a host program includes it. Fails naming every header
# that does not compile alone. Each compiler has a test of its own, so that g++ and clang++ check at
# once.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -DCOMPILER=g++ [-DNAME=g++]
#       [-DLAUNCHER=ccache] [-DJOBS=2] -P HeaderCheck.cmake  (JOBS: at most the cores nproc gives)
set(prefix ${WORK_DIR}/prefix)
if(NOT NAME)
  set(NAME ${COMPILER})
endif()
if(NOT COMPILER)
  message(FATAL_ERROR "header-check: ${NAME} is not installed (scripts/install-deps installs it)")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT JOBS)
  set(JOBS 2)
endif()
# No more jobs than the cores this process may use.
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
if(cores AND cores LESS JOBS)
  set(JOBS ${cores})
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "header-check: install failed (${result}):\n${err}")
endif()

set(build ${WORK_DIR}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
                        -DHEADER_ROOT=${prefix}/include "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "header-check: configuring with ${NAME} failed (${result}):\n${out}\n${err}")
endif()
string(REGEX MATCH "header-check: [0-9]+ headers" counted "${out}")
# -k 0: every header that fails, not the first.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel ${JOBS} -- -k 0
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message("header-check: ${NAME}: ${counted} compile alone")
  message("header-check: every installed header compiles on its own with ${NAME}")
  return()
endif()
string(REGEX MATCHALL "FAILED: [^\n]*alone/[A-Za-z0-9_]+\\.cpp\\.o" lines "${out}")
message("header-check: ${NAME}:\n${out}\n${err}")
set(failed)
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*alone/([A-Za-z0-9_]+)\\.cpp\\.o$" "\\1" source "${line}")
  file(READ ${build}/alone/${source}.cpp included)
  string(STRIP "${included}" included)
  list(APPEND failed "${included}")
endforeach()
if(NOT lines)
  list(APPEND failed "the build failed")
endif()
list(JOIN failed "\n  " listed)
message(FATAL_ERROR "header-check: installed headers that do not compile on their own with ${NAME}:\n  ${listed}")
