# cmake -DSOURCE_DIR=... -P StrayTests.cmake through pellumo-test-world,
# whose folder holds a copy of the tree: a test file that no program of the
# tests takes is named by the next build, with the CMakeLists to add it to,
# and the build fails until it is added. The copy as it stands configures;
# then a unit and a C file are put into two test folders, and the build's
# first step (making the build files again) must fail naming both.
include(${CMAKE_CURRENT_LIST_DIR}/CopyTree.cmake)

pellumo_copy_tree()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -G Ninja
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the tree as it stands does not configure:\n${output}")
endif()

set(stray tests/registry/StrayProbeTest.cpp tests/win32/stray_probe.c)
foreach(file ${stray})
  file(WRITE ${tree}/${file} "int StrayProbe() { return 0; }\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target build.ninja
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the build took the stray test files silently:\n${output}")
endif()
set(unnamed)
foreach(file ${stray})
  cmake_path(GET file PARENT_PATH folder)
  string(REPLACE "." "\\." pattern "${file}: add it to the SOURCES of a pellumo_add_test in ${folder}/CMakeLists.txt")
  if(NOT output MATCHES "${pattern}")
    list(APPEND unnamed ${file})
  endif()
endforeach()
if(unnamed)
  message(FATAL_ERROR "the failed build does not name ${unnamed}:\n${output}")
endif()
message(STATUS "the build names each test file that no test program takes")
