# pellumo_actor_library(TARGET DESCRIPTION OUTPUT_DIR OUTPUT_NAME DEPENDS...)
# Builds an actor library: actorbuild writes its C source, which is compiled
# into a shared object named OUTPUT_NAME in OUTPUT_DIR.
function(pellumo_actor_library target description output_dir output_name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.c)
  add_custom_command(OUTPUT ${source}
    COMMAND actorbuild ${description} ${source}
    DEPENDS actorbuild ${description} ${ARGN}
    COMMENT "Building actor library source ${output_name}")
  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${output_name}
    LIBRARY_OUTPUT_DIRECTORY ${output_dir} C_VISIBILITY_PRESET hidden)
  # Plain data: no sanitizer runtime in the library.
  target_compile_options(${target} PRIVATE -fno-sanitize=all)
  target_link_options(${target} PRIVATE -fno-sanitize=all)
endfunction()
