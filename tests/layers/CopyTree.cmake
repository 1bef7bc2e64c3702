# pellumo_copy_tree(SOURCE TREE): a copy of the source tree at TREE for a
# build of its own, without build folders and version control.
function(pellumo_copy_tree source tree)
  file(MAKE_DIRECTORY ${tree})
  file(GLOB entries RELATIVE ${source} ${source}/*)
  foreach(entry ${entries})
    if(NOT entry MATCHES "^(build|\\.)")
      file(COPY ${source}/${entry} DESTINATION ${tree})
    endif()
  endforeach()
endfunction()
