# Compiles the sources that the build compiles inside a unity batch (cmake/Unity.cmake) on their own,
# with the command of their target and -fsyntax-only, the way a build without unity batches compiles
# them (configured without -DCMAKE_UNITY_BUILD=ON): a source that uses what only a source before it in
# its batch includes fails here, and is named. The first source of a batch and the sources kept out of
# the batches are compiled on their own by the build itself and are not compiled again.
#
# Whether a source compiles on its own depends on its own files (itself and what it includes) and its
# target's flags, not on the sources beside it, so only the sources whose files changed since BASE are
# compiled: those of every batch whose files (as the build's dependency records name them) hold a file
# that git finds changed, added or not yet committed since BASE, or a file the build makes; those of a
# batch the build holds no record of; every source when BASE is "all". Flags that a changed CMake file
# gives a target are not followed: BASE "all" checks them. Without BASE: where the branch left `main`
# (or `origin/main`), or the last commit when the work is on it; every source when neither is there.
# Each source that compiled leaves a stamp with the files it read (ninja's depfile), so that a later
# run in the same build folder compiles again only what changed; LAUNCHER (the compiler cache) keeps
# the results for other build folders and clones.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... [-DBASE=all|<commit>] [-DLAUNCHER=ccache] [-DJOBS=N]
#       -P SourcesAlone.cmake       (BASE also from the environment: SOURCES_ALONE_BASE)
cmake_minimum_required(VERSION 3.25)
set(work ${BUILD_DIR}/sources-alone)
file(MAKE_DIRECTORY ${work})
if(NOT JOBS)
  execute_process(COMMAND nproc OUTPUT_VARIABLE JOBS OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
find_program(NINJA NAMES ninja ninja-build REQUIRED)

# A path as a ninja build line names it.
function(ninja_path out path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "$ " path "${path}")
  string(REPLACE ":" "$:" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The source's name in messages and stamps: under the source folder when it is there, else (a source the
# build generates) under the build folder.
function(shown_name out path)
  cmake_path(IS_PREFIX SOURCE_DIR "${path}" NORMALIZE in_source)
  cmake_path(IS_PREFIX BUILD_DIR "${path}" NORMALIZE in_build)
  if(in_source)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE path)
  elseif(in_build)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${BUILD_DIR} OUTPUT_VARIABLE path)
    set(path "<build>/${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# git's answer, empty when it fails; REQUIRED: its failure stops the check.
function(git out)
  cmake_parse_arguments(G "REQUIRED" "" "" ${ARGN})
  execute_process(COMMAND git -C ${SOURCE_DIR} ${G_UNPARSED_ARGUMENTS} RESULT_VARIABLE result
                  OUTPUT_VARIABLE text ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    if(G_REQUIRED)
      message(FATAL_ERROR "sources-alone: git cannot say what changed since ${BASE}: ${err}")
    endif()
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# BASE and the files changed since it, each as the build's dependency records name it: relative to the
# build folder, as the compiler cache passes it, and whole. `all` leaves `changed` empty.
if(NOT BASE)
  set(BASE "$ENV{SOURCES_ALONE_BASE}")
endif()
if(NOT BASE)
  git(head rev-parse --verify -q HEAD)
  foreach(branch main origin/main)
    git(fork merge-base HEAD ${branch})
    if(fork)
      break()
    endif()
  endforeach()
  if(fork AND fork STREQUAL head)
    git(fork rev-parse --verify -q HEAD^)
  endif()
  set(BASE all)
  if(fork)
    set(BASE ${fork})
  endif()
endif()
set(changed)
if(NOT BASE STREQUAL "all")
  git(tracked diff --name-only --relative --no-renames ${BASE} -- REQUIRED)
  git(untracked ls-files --others --exclude-standard REQUIRED)
  string(REPLACE "\n" ";" files "${tracked}\n${untracked}")
  foreach(file IN LISTS files)
    if(file STREQUAL "")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE whole)
    cmake_path(RELATIVE_PATH whole BASE_DIRECTORY ${BUILD_DIR} OUTPUT_VARIABLE relative)
    list(APPEND changed "${relative}" "${whole}")
  endforeach()
  string(SUBSTRING "${BASE}" 0 12 shown_base)
endif()

list(JOIN LAUNCHER " " launcher)
# Each entry taken out of the compile commands once (each string(JSON) call parses the whole file).
file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON entry_${i} GET "${commands}" ${i})
endforeach()

# The batches whose files (the build's dependency records of their objects) hold a changed file or one
# the build makes (its sources are not git's), and those the build holds no valid record of.
set(touched_objects)
if(NOT BASE STREQUAL "all")
  set(objects)
  foreach(i RANGE ${last})
    string(JSON batch GET "${entry_${i}}" file)
    string(JSON command GET "${entry_${i}}" command)
    if(batch MATCHES "/Unity/unity_[0-9]+_(cxx|c)\\.(cxx|c)$" AND command MATCHES " -o ([^ ]+) -c [^ ]+$")
      list(APPEND objects ${CMAKE_MATCH_1})
    endif()
  endforeach()
  execute_process(COMMAND ${NINJA} -t deps ${objects} WORKING_DIRECTORY ${BUILD_DIR}
                  OUTPUT_FILE ${work}/records.txt ERROR_QUIET)
  # Each record's first line and its files, but those of the system.
  string(REGEX REPLACE "([][.*+?()|^$\\])" "\\\\\\1" source_pattern "${SOURCE_DIR}")
  file(STRINGS ${work}/records.txt lines REGEX "^[^ ]|^    [^/]|^    ${source_pattern}/")
  set(object "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*): #deps [0-9]+, deps mtime [0-9]+ \\(VALID\\)$")
      set(object ${CMAKE_MATCH_1})
      set(recorded_${object} TRUE)
    elseif(line MATCHES "^[^ ]")
      set(object "")
    elseif(object AND NOT object IN_LIST touched_objects)
      string(SUBSTRING "${line}" 4 -1 file)
      # A path relative to the build folder that does not leave it, or a whole one under it.
      set(made FALSE)
      if(NOT file MATCHES "^\\.\\./|/Unity/unity_[0-9]+_(cxx|c)\\.(cxx|c)$")
        set(made TRUE)
        if(IS_ABSOLUTE "${file}")
          cmake_path(IS_PREFIX BUILD_DIR "${file}" NORMALIZE made)
        endif()
      endif()
      if(made OR file IN_LIST changed)
        list(APPEND touched_objects ${object})
      endif()
    endif()
  endforeach()
  foreach(object IN LISTS objects)
    if(NOT recorded_${object})
      list(APPEND touched_objects ${object})
    endif()
  endforeach()
endif()

string(CONCAT rules "ninja_required_version = 1.10\nbuilddir = ${work}\n"
                    "rule alone\n  command = rm -f $out && $cmd && touch $out\n  depfile = $out.d\n  deps = gcc\n"
                    "  description = Compiling alone $shown\n")
set(edges)
set(checked)
set(proven 0)
set(unchanged 0)
foreach(i RANGE ${last})
  set(entry "${entry_${i}}")
  string(JSON batch GET "${entry}" file)
  if(NOT batch MATCHES "/([^/]+)\\.dir/Unity/unity_[0-9]+_(cxx|c)\\.(cxx|c)$")
    math(EXPR proven "${proven} + 1")
    continue()
  endif()
  set(target ${CMAKE_MATCH_1})
  string(JSON command GET "${entry}" command)
  string(JSON directory GET "${entry}" directory)
  # The compiler and the target's flags, without the batch's object and source.
  if(NOT command MATCHES "^(.*) -o ([^ ]+) -c [^ ]+$")
    message(FATAL_ERROR "sources-alone: a compile command of another form than the build's:\n${command}")
  endif()
  set(flags "${CMAKE_MATCH_1}")
  set(object "${CMAKE_MATCH_2}")
  string(REPLACE "$" "$$" flags "${flags}")
  file(STRINGS ${batch} included REGEX "^#include \".*\"$")
  list(LENGTH included in_batch)
  math(EXPR proven "${proven} + 1")
  math(EXPR rest "${in_batch} - 1")
  if(NOT BASE STREQUAL "all")
    if(NOT object IN_LIST touched_objects)
      math(EXPR unchanged "${unchanged} + ${rest}")
      continue()
    endif()
  endif()
  set(first TRUE)
  foreach(line IN LISTS included)
    string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" source "${line}")
    if(first)
      # Nothing comes before the first source of a batch: the build compiled it alone.
      set(first FALSE)
      continue()
    endif()
    shown_name(shown "${source}")
    string(REGEX REPLACE "^(<build>|/)" "" stamp "${shown}")
    set(stamp "${work}/${target}/${stamp}.ok")
    ninja_path(stamp_out "${stamp}")
    ninja_path(source_in "${source}")
    string(REPLACE "$" "$$" stamp_value "${stamp}")
    string(REPLACE "$" "$$" source_value "${source}")
    string(REPLACE "$" "$$" shown_value "${shown} (${target})")
    # No object is written: the output names only the stamp that the depfile names.
    string(APPEND edges "build ${stamp_out}: alone ${source_in}\n"
                        "  cmd = cd ${directory} && ${launcher} ${flags} -fsyntax-only -MD -MT ${stamp_value}"
                        " -MF ${stamp_value}.d -c ${source_value} -o ${stamp_value}.o\n"
                        "  shown = ${shown_value}\n")
    list(APPEND checked "${stamp}|${shown} (${target})")
  endforeach()
endforeach()
file(WRITE ${work}/build.ninja "${rules}${edges}")

list(LENGTH checked checked_count)
set(result 0)
if(checked)
  execute_process(COMMAND ${NINJA} -f ${work}/build.ninja -j ${JOBS} -k 0 RESULT_VARIABLE result)
endif()
set(failed)
foreach(item IN LISTS checked)
  string(REPLACE "|" ";" item "${item}")
  list(GET item 0 stamp)
  list(GET item 1 shown)
  if(NOT EXISTS "${stamp}")
    list(APPEND failed "${shown}")
  endif()
endforeach()
if(failed OR NOT result EQUAL 0)
  list(LENGTH failed failed_count)
  list(JOIN failed "\n  " listed)
  message(FATAL_ERROR "sources-alone: ${failed_count} source(s) that do not compile on their own "
                      "(a build without unity batches fails on them):\n  ${listed}")
endif()
if(BASE STREQUAL "all")
  message("sources-alone: ${checked_count} sources of unity batches compile on their own "
          "(${proven} more are compiled alone by the build)")
else()
  message("sources-alone: ${checked_count} sources of unity batches whose files changed since ${shown_base} "
          "compile on their own (${unchanged} unchanged; ${proven} more are compiled alone by the build)")
endif()
