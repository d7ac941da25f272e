# The test thread_storage_bound: the program, the shared libraries, the plug-ins and the tools
# each keep less than 64 KiB of thread-local storage (cmake/CheckThreadStorage.cmake). Included
# by the top-level CMakeLists.txt after every folder: only the targets that the configured
# folders made are checked.
set(virdantex_thread_storage_most_bytes 65536)
set(virdantex_thread_storage_targets
  virdantex zucore ZUSg ZUOpt ZUExportCommon ZUOptExtension collada volantra brundle tessarin fenwary
  platform_host platform_host_modules nuvra_net nuvra_resources nuvra_morvaneext viewer-host
  viewer_host_vorn viewer_host_backend viewer_host_host_modules zuopt collada-gen)
set(virdantex_thread_storage_files "")
foreach(target IN LISTS virdantex_thread_storage_targets)
  if(TARGET ${target})
    list(APPEND virdantex_thread_storage_files $<TARGET_FILE:${target}>)
  endif()
endforeach()
if(virdantex_thread_storage_files AND CMAKE_READELF)
  add_test(NAME thread_storage_bound
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DMOST_BYTES=${virdantex_thread_storage_most_bytes}
            "-DFILES=${virdantex_thread_storage_files}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckThreadStorage.cmake)
  set_tests_properties(thread_storage_bound PROPERTIES LABELS unit TIMEOUT 60)
endif()
