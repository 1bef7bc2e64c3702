# cmake -DSOURCE_DIR=... -P NewUnits.cmake through pellumo-test-world, whose
# folder holds a copy of the tree: a unit added to a library's folder is
# built by the next build, with no configure step by hand. In the copy,
# configured once, every folder that holds units of a library gets a new
# unit, and the tests a new folder; the build's first step must notice each
# alone, and the build files made again must compile each new unit into a
# library and take the new test folder in.
include(${CMAKE_CURRENT_LIST_DIR}/CopyTree.cmake)
set(unit NewUnitProbe.cpp)

# The helper program's folder, of which the window core takes one unit by name.
set(program_folders platform/win32/trial)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGV} failed:\n${output}")
  endif()
endfunction()

# The libraries' units of the tree, as "unit|library" pairs ("suite/X.cpp|pellumo_suite").
function(library_units out)
  file(STRINGS ${build}/build.ninja lines REGEX "^build [^:]+: CXX_(STATIC_LIBRARY_LINKER|COMPILER)__")
  set(libraries)
  foreach(line ${lines})
    if(line MATCHES "^build [^:]+: CXX_STATIC_LIBRARY_LINKER__([A-Za-z0-9_]+)_[A-Za-z]+ ")
      list(APPEND libraries ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(pairs)
  foreach(line ${lines})
    if(NOT line MATCHES "^build [^:]+: CXX_COMPILER__([A-Za-z0-9_]+)_[A-Za-z]+ ([^ ]+\\.cpp)( |$)")
      continue()
    endif()
    set(library ${CMAKE_MATCH_1})
    file(RELATIVE_PATH source ${tree} ${CMAKE_MATCH_2})
    # Generated units lie in the build folder.
    if(library IN_LIST libraries AND NOT source MATCHES "^build/")
      list(APPEND pairs "${source}|${library}")
    endif()
  endforeach()
  set(${out} ${pairs} PARENT_SCOPE)
endfunction()

pellumo_copy_tree()
run(${CMAKE_COMMAND} -S ${tree} -B ${build} -G Ninja)

library_units(before)
set(folders)
foreach(pair ${before})
  string(REGEX REPLACE "/[^/]*\\|.*" "" folder "${pair}")
  if(NOT folder IN_LIST program_folders)
    list(APPEND folders ${folder})
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
list(LENGTH folders count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} folders of library units found: ${folders}")
endif()

# What is added: a unit in each folder, and a folder of tests.
set(new_files)
foreach(folder ${folders})
  list(APPEND new_files ${folder}/${unit})
endforeach()
set(test_folder tests/newfolderprobe/CMakeLists.txt)
list(APPEND new_files ${test_folder})
function(add_new file)
  if(file STREQUAL test_folder)
    file(WRITE ${tree}/${file} "add_custom_target(new_test_folder_probe)\n")
  else()
    file(WRITE ${tree}/${file} "int NewUnitProbe() { return 0; }\n")
  endif()
endfunction()

# Each alone: it must make the build's check of the folders, its first step
# ("Re-checking globbed directories"), find a change; one change anywhere
# would make CMake read every folder again.
set(unnoticed)
foreach(file ${new_files})
  add_new(${file})
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${build}/CMakeFiles/VerifyGlobs.cmake
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT output MATCHES "GLOB mismatch")
    list(APPEND unnoticed ${file})
  endif()
  file(REMOVE_RECURSE ${tree}/${file})
endforeach()
if(unnoticed)
  list(JOIN unnoticed "\n  " text)
  message(FATAL_ERROR "not noticed by the build:\n  ${text}")
endif()

# All together, and the build files made again as the build does.
foreach(file ${new_files})
  add_new(${file})
endforeach()
run(${CMAKE_COMMAND} --build ${build} --target build.ninja)

library_units(after)
set(missing)
foreach(folder ${folders})
  set(built ${after})
  list(FILTER built INCLUDE REGEX "^${folder}/${unit}\\|")
  if(NOT built)
    list(APPEND missing ${folder}/${unit})
  endif()
endforeach()
file(STRINGS ${build}/build.ninja probe REGEX "new_test_folder_probe")
if(NOT probe)
  list(APPEND missing ${test_folder})
endif()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "left out of the build until CMake runs again:\n  ${text}")
endif()

# And one of them compiled, as the build does.
run(${CMAKE_COMMAND} --build ${build} --target
  platform/session/CMakeFiles/pellumo_session.dir/${unit}.o)
message(STATUS "${count} folders of library units: a new unit is built in each")
