# What the scripts that build a copy of the tree share (run as
# cmake -DSOURCE_DIR=... -P SCRIPT through pellumo-test-world): the copy's
# place in the world's folder, `tree`, its build folder, `build`, and
# pellumo_copy_tree(), which makes the copy without build folders and
# version control.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ENV{PELLUMO_TEST_WORLD})
  message(FATAL_ERROR "run it through pellumo-test-world")
endif()
set(tree $ENV{PELLUMO_TEST_WORLD}/tree)
set(build ${tree}/build)

function(pellumo_copy_tree)
  file(MAKE_DIRECTORY ${tree})
  file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(NOT entry MATCHES "^(build|\\.)")
      file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${tree})
    endif()
  endforeach()
endfunction()
