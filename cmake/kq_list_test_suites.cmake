# Run after a GoogleTest program is linked (cmake -D PROGRAM=... -D OUTPUT=... -P): writes the names of its test
# suites as the list kq_suites (KqTestSuites.cmake).
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

# Suites start in the first column and end in a dot (a typed suite adds "  # TypeParam = ..."); cases are
# indented. Anything else the program prints at start-up is neither.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
    list(APPEND suites ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE ${OUTPUT} "set(kq_suites [==[${suites}]==])\n")
