# Installation of the engine: `cmake --install <build> --prefix <folder>` puts
#   lib/                     the engine core (libZUCore), libZUSg, libZUOpt, libZUExportCommon, the
#                            frameworks (brundle, tessarin, fenwary) and the viewer host's libraries
#   include/                 their public headers, and the collada plug-in's host interface
#   bin/                     zuopt and collada-gen; bin/plugins/optimizations/libZUOptExtension.so,
#                            the "Optimizations" repository beside the programs, as in the build
#   lib/viewer-host/         viewer-host with its folder layout (plugins/, modules/, morvane/,
#                            resources/), the layout of <build>/viewer-host
#   lib/cmake/Morvane/       MorvaneConfig.cmake: find_package(Morvane) gives the targets
#                            Morvane::ZUCore, Morvane::ZUSg, Morvane::ZUOpt, ...
# Included by the top-level CMakeLists.txt after every folder: only the targets that the
# configured folders made are installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MORVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)
set(MORVANE_OPTIMIZATIONS_DIR ${CMAKE_INSTALL_BINDIR}/plugins/optimizations)
set(MORVANE_VIEWER_DIR ${CMAKE_INSTALL_LIBDIR}/viewer-host)

# The linkable libraries: target, exported name (Morvane::<name>).
set(morvane_libraries
  zucore ZUCore
  ZUSg ZUSg
  ZUOpt ZUOpt
  ZUExportCommon ZUExportCommon
  platform_host nuvrabase
  platform_host_modules nuvramodules
  nuvra_net nuvranet
  nuvra_resources nuvraresources
  nuvra_morvaneext nuvramorvaneext
  brundle brundle
  fenwary fenwary
  tessarin_interface tessarin_interface
  tessarin tessarin)

# morvane_install_interface(<target>): the target's include folders as seen from the build,
# and include/ of the prefix once installed; the folders' headers are installed.
function(morvane_install_interface target)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs)
    return()
  endif()
  set(wrapped)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "^\\$<")
      list(APPEND wrapped "${dir}")
    else()
      list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
      install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
              FILES_MATCHING PATTERN "*.h")
    endif()
  endforeach()
  list(APPEND wrapped "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")
endfunction()

# morvane_rpath_to_lib(<folder> <out>): $ORIGIN/../.. up from <folder> of the prefix to its lib/.
function(morvane_rpath_to_lib folder out)
  cmake_path(SET path NORMALIZE "${folder}")
  string(REGEX REPLACE "[^/]+" ".." up "${path}")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(${out} "$ORIGIN/${up}/${CMAKE_INSTALL_LIBDIR}" PARENT_SCOPE)
endfunction()

set(morvane_exported)
while(morvane_libraries)
  list(POP_FRONT morvane_libraries target name)
  if(NOT TARGET ${target})
    continue()
  endif()
  set_property(TARGET ${target} PROPERTY EXPORT_NAME ${name})
  morvane_install_interface(${target})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(TARGET ${target} PROPERTY INSTALL_RPATH "$ORIGIN")
  endif()
  install(TARGETS ${target} EXPORT MorvaneTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
  list(APPEND morvane_exported ${name})
endwhile()

# The optimizer's extension passes: a plug-in of the "Optimizations" repository (plugins/optimizations
# beside the program that loads it), linkable as Morvane::ZUOptExtension as well.
if(TARGET ZUOptExtension)
  set_property(TARGET ZUOptExtension PROPERTY EXPORT_NAME ZUOptExtension)
  morvane_install_interface(ZUOptExtension)
  # Right from both of its folders (bin/plugins/optimizations, lib/viewer-host/morvane/optimizations).
  morvane_rpath_to_lib(${MORVANE_OPTIMIZATIONS_DIR} from_bin)
  morvane_rpath_to_lib(${MORVANE_VIEWER_DIR}/morvane/optimizations from_viewer)
  set_property(TARGET ZUOptExtension PROPERTY INSTALL_RPATH "${from_bin};${from_viewer}")
  install(TARGETS ZUOptExtension EXPORT MorvaneTargets
    LIBRARY DESTINATION ${MORVANE_OPTIMIZATIONS_DIR} COMPONENT Runtime)
  list(APPEND morvane_exported ZUOptExtension)
endif()

# The programs.
foreach(program zuopt collada-gen)
  if(TARGET ${program})
    morvane_rpath_to_lib(${CMAKE_INSTALL_BINDIR} rpath)
    set_property(TARGET ${program} PROPERTY INSTALL_RPATH "${rpath}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  endif()
endforeach()

# viewer-host and its layout: the back end (morvane/ogl), the low-level engine, the host modules,
# the module plug-ins with their manifests, the model loader with its settings and the flight
# simulator with its resources.
if(TARGET viewer-host)
  set(layout ${CMAKE_BINARY_DIR}/viewer-host)
  morvane_rpath_to_lib(${MORVANE_VIEWER_DIR} rpath)
  set_property(TARGET viewer-host PROPERTY INSTALL_RPATH "${rpath}")
  install(TARGETS viewer-host RUNTIME DESTINATION ${MORVANE_VIEWER_DIR} COMPONENT Runtime)
  # target, folder inside the layout
  set(viewer_parts
    viewer_host_vorn .
    viewer_host_backend morvane/ogl
    viewer_host_host_modules plugins
    viewer_host_examplea plugins
    viewer_host_exampleb plugins
    volantra plugins
    collada plugins)
  while(viewer_parts)
    list(POP_FRONT viewer_parts target folder)
    if(NOT TARGET ${target})
      continue()
    endif()
    morvane_rpath_to_lib(${MORVANE_VIEWER_DIR}/${folder} rpath)
    set_property(TARGET ${target} PROPERTY INSTALL_RPATH "${rpath}")
    install(TARGETS ${target} LIBRARY DESTINATION ${MORVANE_VIEWER_DIR}/${folder} COMPONENT Runtime)
  endwhile()
  install(DIRECTORY ${layout}/modules ${layout}/morvane DESTINATION ${MORVANE_VIEWER_DIR}
          COMPONENT Runtime FILES_MATCHING PATTERN "*.xml" PATTERN "*.ini")
  if(TARGET volantra)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/plugins/flight-simulator/data/
            DESTINATION ${MORVANE_VIEWER_DIR}/resources/volantra COMPONENT Runtime)
  endif()
  # The model loader's "Optimizations" repository: morvane/optimizations of the host's folder.
  if(TARGET collada AND TARGET ZUOptExtension)
    install(TARGETS ZUOptExtension LIBRARY DESTINATION ${MORVANE_VIEWER_DIR}/morvane/optimizations
            COMPONENT Runtime)
  endif()
endif()

# The collada plug-in's interface for hosts that load it.
if(TARGET collada)
  install(FILES ${PROJECT_SOURCE_DIR}/plugins/model-loader/include/collada/ColladaApi.h
                ${PROJECT_SOURCE_DIR}/plugins/model-loader/include/collada/ModelLoadRequest.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/collada COMPONENT Development)
endif()

if(morvane_exported)
  install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION ${MORVANE_INSTALL_CMAKEDIR}
          COMPONENT Development)
  list(JOIN morvane_exported " " MORVANE_COMPONENTS)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MorvaneConfig.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/MorvaneConfig.cmake INSTALL_DESTINATION ${MORVANE_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/MorvaneConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/MorvaneConfig.cmake ${CMAKE_BINARY_DIR}/cmake/MorvaneConfigVersion.cmake
          DESTINATION ${MORVANE_INSTALL_CMAKEDIR} COMPONENT Development)

  # An outside program built against an installed tree: install into a folder of the build,
  # configure and build cmake/install-check with find_package(Morvane), run it.
  if(TARGET ZUSg)
    # A sanitizer build's libraries want the host program built with the same sanitizer.
    set(morvane_host_flags "")
    if(VIRDANTEX_ASAN)
      set(morvane_host_flags "-fsanitize=address,undefined")
    elseif(VIRDANTEX_TSAN)
      set(morvane_host_flags "-fsanitize=thread")
    endif()
    add_test(NAME morvane_install_check
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check
              -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/install-check -DGENERATOR=${CMAKE_GENERATOR}
              -DMODEL_DIR=${PROJECT_SOURCE_DIR}/plugins/model-loader/tests/data/textured
              -DCXX=${CMAKE_CXX_COMPILER} "-DHOST_FLAGS=${morvane_host_flags}"
              -P ${PROJECT_SOURCE_DIR}/cmake/InstallCheck.cmake)
    set_tests_properties(morvane_install_check PROPERTIES LABELS slow TIMEOUT 300
      PASS_REGULAR_EXPRESSION "install-check: a scene of 1 textures, 1 of the host")
  endif()

  # Every installed header compiles on its own with g++ and with clang++, as a host program
  # includes it (cmake/header-check): a test per compiler, so that both check at once; the compiler
  # cache keeps the checks of headers unchanged. They are the longest tests: they start first, each
  # with half the machine's cores for its compiler jobs (no more than the cores the test may use).
  find_program(MORVANE_GXX NAMES g++ g++-12)
  find_program(VIRDANTEX_CLANGXX NAMES clang++ clang++-14)
  set(morvane_header_launcher "")
  if(VIRDANTEX_CCACHE)
    set(morvane_header_launcher ${VIRDANTEX_CCACHE})
  endif()
  cmake_host_system_information(RESULT morvane_cores QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR morvane_header_jobs "(${morvane_cores} + 1) / 2")
  foreach(checked gcc:g++:MORVANE_GXX clang:clang++:VIRDANTEX_CLANGXX)
    string(REPLACE ":" ";" checked "${checked}")
    list(GET checked 0 suffix)
    list(GET checked 1 shown)
    list(GET checked 2 compiler)
    add_test(NAME morvane_header_check_${suffix}
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/header-check/${suffix}
              -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/header-check -DGENERATOR=${CMAKE_GENERATOR}
              -DCOMPILER=${${compiler}} -DNAME=${shown} -DLAUNCHER=${morvane_header_launcher}
              -DJOBS=${morvane_header_jobs} -P ${PROJECT_SOURCE_DIR}/cmake/HeaderCheck.cmake)
    string(REPLACE "+" "\\+" shown_pattern "${shown}")
    set_tests_properties(morvane_header_check_${suffix} PROPERTIES LABELS slow TIMEOUT 3600
      PROCESSORS ${morvane_header_jobs} COST 10000
      PASS_REGULAR_EXPRESSION "header-check: every installed header compiles on its own with ${shown_pattern}")
  endforeach()
endif()
