# Fails when a program or library keeps MOST_BYTES or more of thread-local storage: each thread
# the process makes gets its own copy of every loaded object's TLS segment, which the C library
# clears when the thread starts. The segment's size is the memory size of its TLS program
# header (readelf -lW).
# cmake -DREADELF=... -DMOST_BYTES=... -DFILES=a;b -P CheckThreadStorage.cmake
set(large "")
foreach(file IN LISTS FILES)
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
list(LENGTH FILES count)
message(STATUS "thread storage: each of the ${count} files keeps less than ${MOST_BYTES} bytes")
