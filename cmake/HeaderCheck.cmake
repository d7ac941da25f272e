# Installs the build in BUILD_DIR into WORK_DIR/prefix and compiles every installed header on its own
# with each compiler named in COMPILERS (cmake/header-check), the way a host program includes it.
# Fails naming every header that does not compile alone.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -DCOMPILERS=g++,clang++
#       [-DLAUNCHER=ccache] [-DJOBS=2] -P HeaderCheck.cmake
set(prefix ${WORK_DIR}/prefix)
string(REPLACE "," ";" COMPILERS "${COMPILERS}")
list(LENGTH COMPILERS compiler_count)
if(compiler_count LESS 2)
  message(FATAL_ERROR "header-check: g++ and clang++ are both needed (scripts/install-deps installs them): ${COMPILERS}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT JOBS)
  set(JOBS 2)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "header-check: install failed (${result}):\n${err}")
endif()

set(failed)
foreach(compiler IN LISTS COMPILERS)
  get_filename_component(name ${compiler} NAME)
  set(build ${WORK_DIR}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
                          -DCMAKE_CXX_COMPILER=${compiler} -DCMAKE_PREFIX_PATH=${prefix}
                          -DHEADER_ROOT=${prefix}/include "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "header-check: configuring with ${compiler} failed (${result}):\n${out}\n${err}")
  endif()
  string(REGEX MATCH "header-check: [0-9]+ headers" counted "${out}")
  # -k 0: every header that fails, not the first.
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --parallel ${JOBS} -- -k 0
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    message("header-check: ${name}: ${counted} compile alone")
    continue()
  endif()
  string(REGEX MATCHALL "FAILED: [^\n]*alone/[A-Za-z0-9_]+\\.cpp\\.o" lines "${out}")
  message("header-check: ${name}:\n${out}\n${err}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*alone/([A-Za-z0-9_]+)\\.cpp\\.o$" "\\1" source "${line}")
    file(READ ${build}/alone/${source}.cpp included)
    string(STRIP "${included}" included)
    list(APPEND failed "${name}: ${included}")
  endforeach()
  if(NOT lines)
    list(APPEND failed "${name}: the build failed")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " listed)
  message(FATAL_ERROR "header-check: installed headers that do not compile on their own:\n  ${listed}")
endif()
message("header-check: every installed header compiles on its own")
