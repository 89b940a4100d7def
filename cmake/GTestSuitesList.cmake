# Writes the names of the GoogleTest suites of PROGRAM to OUTPUT, one a
# line. Run by add_gtest_suites after each build of the program.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${status})")
endif()
# Suites start a line and end in "."; their tests follow, indented. A
# parameterised suite's line ends in a comment naming its parameter.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN suites "\n" text)
file(WRITE ${OUTPUT} "${text}\n")
