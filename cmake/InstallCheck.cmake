# Installs the build in BUILD_DIR into WORK_DIR/prefix, checks the layout, runs the installed
# viewer-host and zuopt, and builds and runs the outside program in SOURCE_DIR against the
# installed tree (find_package(Morvane)): it reads the disk cache file that the installed
# viewer-host's model loader wrote for the textured model of MODEL_DIR (made a ".kmz").
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DMODEL_DIR=... -DGENERATOR=... -DCXX=...
#       [-DHOST_FLAGS=...] -P InstallCheck.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install-check: ${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected
  lib/libZUCore.so lib/libZUSg.so lib/libZUOpt.so lib/libZUExportCommon.so lib/libnuvrabase.so
  lib/libbrundle.so lib/libtessarin.so lib/libfenwary.so lib/libnuvramorvaneext.so include/nuvra/morvaneext/texture_attr.h
  include/zucore/zuObject.h include/zusg/zuSg.h include/zuopt/zuOpt.h include/zuoptext/zuOptExtension.h
  include/zuexp/zuExportCommon.h include/brundle include/tessarin include/fenwary include/nuvra/system.h
  bin/zuopt bin/collada-gen bin/plugins/optimizations/libZUOptExtension.so
  lib/viewer-host/viewer-host lib/viewer-host/plugins/collada.so lib/viewer-host/plugins/libvolantra.so
  lib/viewer-host/morvane/optimizations/libZUOptExtension.so lib/viewer-host/modules/volantra.xml
  lib/cmake/Morvane/MorvaneConfig.cmake lib/cmake/Morvane/MorvaneTargets.cmake)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install-check: ${f} was not installed")
  endif()
endforeach()

# Nothing installed may look into the build folder for its libraries.
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${prefix}/*.so ${prefix}/bin/* ${prefix}/lib/viewer-host/viewer-host)
foreach(f IN LISTS installed)
  file(READ ${f} head LIMIT 4 HEX)
  if(head STREQUAL "7f454c46")
    file(STRINGS ${f} build_paths REGEX "${BUILD_DIR}/lib")
    if(build_paths)
      message(FATAL_ERROR "install-check: ${f} names the build folder: ${build_paths}")
    endif()
  endif()
endforeach()

# The installed viewer host starts its modules and plug-ins from its own folder.
set(ENV{QT_QPA_PLATFORM} offscreen)
run_step("viewer-host" ${prefix}/lib/viewer-host/viewer-host --settings ${WORK_DIR}/user.ini --frames 2)
if(NOT step_output MATCHES "ran 2 frames")
  message(FATAL_ERROR "install-check: the installed viewer-host did not run:\n${step_output}")
endif()

# The installed zuopt loads the extension passes from the repository beside it.
execute_process(COMMAND ${prefix}/bin/zuopt ${WORK_DIR}/missing-script.ini in.zub out.zub
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "Loaded plug-in library [^\n]*/bin/plugins/optimizations/libZUOptExtension.so")
  message(FATAL_ERROR "install-check: the installed zuopt did not load its extension passes:\n${out}\n${err}")
endif()

# The model loader of the installed viewer host writes a textured model to its disk cache.
file(MAKE_DIRECTORY ${WORK_DIR}/model)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${WORK_DIR}/model/textured.kmz --format=zip
                        doc.dae textures.txt images/wall.png
                WORKING_DIRECTORY ${MODEL_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install-check: cannot make the textured archive from ${MODEL_DIR}")
endif()
run_step("viewer-host --load" ${prefix}/lib/viewer-host/viewer-host --settings ${WORK_DIR}/user.ini
         --frames 0 --cache ${WORK_DIR}/cache --load ${WORK_DIR}/model/textured.kmz/doc.dae)
if(NOT step_output MATCHES "summary target 1 [^\n]*textures 1\n")
  message(FATAL_ERROR "install-check: the installed viewer-host did not load the textured model:\n${step_output}")
endif()
file(GLOB cache_files ${WORK_DIR}/cache/models/*.zub)
list(LENGTH cache_files cache_count)
if(NOT cache_count EQUAL 1)
  message(FATAL_ERROR "install-check: the disk cache holds ${cache_count} files, not 1:\n${step_output}")
endif()

run_step("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
         -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
         "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run_step("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step("run" ${WORK_DIR}/build/install_check ${cache_files})
message("${step_output}")
if(NOT step_output MATCHES "install-check: a scene of 1 textures, 1 of the host")
  message(FATAL_ERROR "install-check: the host program did not read the textured cache file")
endif()
