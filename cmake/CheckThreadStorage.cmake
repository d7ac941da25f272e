# Fails when a program or library keeps MOST_BYTES or more of thread-local storage: each thread
# the process makes gets its own copy of every loaded object's TLS segment, which the C library
# clears when the thread starts. The segment's size is the memory size of its TLS program
# header (readelf -lW). A file that was not built (a build of some targets only) is left out;
# the check fails when none was built.
# cmake -DREADELF=... -DMOST_BYTES=... -DFILES=a;b -P CheckThreadStorage.cmake
set(large "")
set(checked 0)
foreach(file IN LISTS FILES)
  if(NOT EXISTS ${file})
    message(STATUS "thread storage: ${file} is not built, left out")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${READELF} -lW ${file} RESULT_VARIABLE result OUTPUT_VARIABLE headers
                  ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "thread storage: ${file} cannot be read (${result}): ${err}")
  endif()
  # "  TLS  offset virtual-address physical-address file-size memory-size flags align"
  if(headers MATCHES "\n *TLS +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +(0x[0-9a-f]+)")
    math(EXPR bytes "${CMAKE_MATCH_1}")
    if(bytes GREATER_EQUAL MOST_BYTES)
      string(APPEND large "\n  ${file}: ${bytes} bytes")
    endif()
  endif()
endforeach()
if(large)
  message(FATAL_ERROR "thread storage of ${MOST_BYTES} bytes or more, which every thread clears:${large}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "thread storage: none of the files is built:\n  ${FILES}")
endif()
message(STATUS "thread storage: each of the ${checked} files built keeps less than ${MOST_BYTES} bytes")
