# pellumo_add_test(TARGET SOURCES file... [LIBS lib...] [MAIN] [GUI]
#                  [DEFINES def...] [DEPENDS target...] [OUTPUT_DIR dir]
#                  [ENV var=value...] [DISCOVERY option...] [PROPERTIES prop value...])
# A test program linked with GoogleTest and the test support, its cases
# registered with ctest on the offscreen display. Every process of it runs
# in a private world of its own (tests/support/ProcessWorld.cpp): session
# folder, registry, home, runtime folder and message-box log, whatever the
# caller's environment names. A test that is a command of its own (a
# script, a build) runs through pellumo-test-world for the same world.
#   MAIN        GoogleTest's own main (else the sources bring one)
#   GUI         the support's GUI part: pumping the class library's messages
#   DEFINES     compile definitions (paths of helper programs and fixtures)
#   DEPENDS     targets built before the test (helper programs, actors)
#   OUTPUT_DIR  a folder of the test's own for the program
#   ENV         environment of the cases; a QT_QPA_PLATFORM here replaces
#               the offscreen one (tests on an X screen of their own set
#               DISPLAY and the platform themselves)
#   DISCOVERY   further gtest_discover_tests options (DISCOVERY_MODE PRE_TEST, ...)
#   PROPERTIES  further properties of the cases (TIMEOUT, ...)
function(pellumo_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MAIN;GUI" "OUTPUT_DIR"
    "SOURCES;LIBS;DEFINES;DEPENDS;ENV;DISCOVERY;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pellumo_add_test(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  add_executable(${target} ${arg_SOURCES})
  set(support pellumo_testsupport)
  if(arg_GUI)
    set(support pellumo_testsupport_gui)
  endif()
  set(gtest GTest::gtest)
  if(arg_MAIN)
    set(gtest GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE pellumo_processworld ${arg_LIBS} ${support} ${gtest})
  if(arg_DEFINES)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  if(arg_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIR})
  endif()

  set(env ${arg_ENV})
  if(NOT "${arg_ENV}" MATCHES "QT_QPA_PLATFORM=")
    list(PREPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${target} ${arg_DISCOVERY} PROPERTIES ENVIRONMENT "${env}" ${arg_PROPERTIES})
endfunction()
