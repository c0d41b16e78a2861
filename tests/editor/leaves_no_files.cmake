# Runs the editor tests with an empty home folder and an empty working folder, then fails when either holds
# anything: the tests must keep to their scratch folders and the build tree.
#   cmake -DTESTS=<editor_tests> -DWORK_DIR=<scratch> -P leaves_no_files.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(home ${WORK_DIR}/home)
set(cwd ${WORK_DIR}/cwd)
file(MAKE_DIRECTORY ${home} ${cwd})
# The per-user folders default to the home folder only when these are unset.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${home} --unset=XDG_CONFIG_HOME --unset=XDG_CACHE_HOME
          --unset=XDG_DATA_HOME --unset=XDG_STATE_HOME ${TESTS}
  WORKING_DIRECTORY ${cwd}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the editor tests failed (${result}):\n${output}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${WORK_DIR} ${home}/* ${home}/.* ${cwd}/* ${cwd}/.*)
if(left)
  list(JOIN left "\n  " shown)
  message(FATAL_ERROR "the editor tests left files behind:\n  ${shown}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
