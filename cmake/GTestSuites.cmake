# add_gtest_suites(target [SUITES regex] [LAUNCHER command...] [PROPERTIES name value...])
#
# One CTest test for each GoogleTest suite of `target`, named after the
# suite: its tests run in one process, one after another. A process of its
# own for every test cost more than most tests themselves (a window test's
# program starts a virtual display, Qt and the browser engine), while a
# suite's tests still each get their own fixture.
#
# The suites are listed after each build of the target, as
# gtest_discover_tests lists the tests: CTest then reads that list.
# LAUNCHER goes in front of the test program (e.g. a script that gives it
# a display).
#
# With SUITES, only the suites whose names match the regular expression:
# one program's suites can so be registered in groups, each with a launcher
# and properties of its own. A call without SUITES takes the suites that no
# group takes.
set(GTEST_SUITES_LISTER ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesList.cmake)

function(add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 SUITES "" "SUITES" "LAUNCHER;PROPERTIES")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
  get_target_property(groups ${target} GTEST_SUITE_GROUPS)
  if(NOT groups)
    set(groups 0)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D OUTPUT=${list_file} -P ${GTEST_SUITES_LISTER}
      BYPRODUCTS ${list_file}
      VERBATIM)
  endif()
  math(EXPR groups "${groups} + 1")
  set_target_properties(${target} PROPERTIES GTEST_SUITE_GROUPS ${groups})
  if(DEFINED SUITES_SUITES)
    set_property(TARGET ${target} APPEND PROPERTY GTEST_SUITES_TAKEN "(${SUITES_SUITES})")
    set(taken "if(NOT suite MATCHES [==[${SUITES_SUITES}]==])\n      continue()\n    endif()\n")
  else()
    # The groups' expressions are known once every call is made: at generation.
    set(taken "if(NOT [==[$<JOIN:$<TARGET_PROPERTY:${target},GTEST_SUITES_TAKEN>,|>]==] STREQUAL \"\" AND\n       suite MATCHES [==[$<JOIN:$<TARGET_PROPERTY:${target},GTEST_SUITES_TAKEN>,|>]==])\n      continue()\n    endif()\n")
  endif()

  set(properties "")
  foreach(item IN LISTS SUITES_PROPERTIES)
    # A value that is a list itself (ENVIRONMENT) came escaped; the
    # bracket keeps it one argument, which set_tests_properties takes as
    # the list.
    string(REPLACE "\\;" ";" item "${item}")
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  set(launcher "")
  foreach(item IN LISTS SUITES_LAUNCHER)
    string(APPEND launcher " [==[${item}]==]")
  endforeach()
  set(set_properties "")
  if(NOT properties STREQUAL "")
    set(set_properties "    set_tests_properties(\"\${suite}\" PROPERTIES${properties})\n")
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${groups}.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "\
if(EXISTS [==[${list_file}]==])
  file(STRINGS [==[${list_file}]==] suites)
  foreach(suite IN LISTS suites)
    ${taken}    add_test(\"\${suite}\"${launcher} [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\")
${set_properties}  endforeach()
elseif(${groups} EQUAL 1)
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
