# How the GoogleTest programs become CTest tests: one test per test suite (all cases of a fixture or of a
# parameterised suite), named PROGRAM:SUITE and run as `PROGRAM --gtest_filter=SUITE.*`.
#
# A test per case started the program once per case, and a program's start-up and exit (the sanitizers map
# and check its globals, the leak check scans its memory) cost more than most cases under the sanitizers:
# the primitives' program alone started about 1800 times. Run the program with --gtest_filter=SUITE.CASE for
# one case. A skipped case (GTEST_SKIP, a class the processor lacks) is named in the suite's output; the suite
# passes.
#
# The suites are listed from the built program after each link (like gtest_discover_tests); PROPERTIES are
# CTest test properties given to every suite's test.
set(KQ_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kq_list_test_suites.cmake)

function(kq_add_test_suites target)
  cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${suites_file}
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUTPUT=${suites_file}
            -P ${KQ_TEST_SUITES_SCRIPT}
    VERBATIM)

  # Every property value in a bracket argument, so that spaces and lists survive into the test file.
  set(properties "")
  set(values ${arg_PROPERTIES})
  while(values)
    list(POP_FRONT values name value)
    string(APPEND properties " ${name} [==[${value}]==]")
  endwhile()

  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${suites_file}]==])
  include([==[${suites_file}]==])
  foreach(suite IN LISTS kq_suites)
    add_test(\"${target}:\${suite}\" [==[$<TARGET_FILE:${target}>]==] --gtest_filter=\${suite}.*)
    set_tests_properties(\"${target}:\${suite}\" PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]${properties})
  endforeach()
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
