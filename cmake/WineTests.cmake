# Tests of the Windows build run under wine, the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR. Wine keeps everything it makes inside the
# build folder: its prefix (0.7 GB, made by the first test), and the HOME
# and XDG folders it links the user's Windows folders to. It starts no menu
# builder (which would write into the user's desktop menus) and asks for no
# .NET or HTML add-on; the tests need no display.
#
# One wine server, kept running from the first test to the last, serves
# every test, so that a test's start costs well under a second instead of
# the services' start each time; the last test ends that server, and only
# that one.

set(WINE_TEST_HOME ${CMAKE_BINARY_DIR}/wine)
set(WINE_TEST_ENVIRONMENT
  WINEPREFIX=${WINE_TEST_HOME}/prefix
  HOME=${WINE_TEST_HOME}
  XDG_CONFIG_HOME=${WINE_TEST_HOME}/config
  XDG_DATA_HOME=${WINE_TEST_HOME}/data
  XDG_CACHE_HOME=${WINE_TEST_HOME}/cache
  WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d
  WINEDEBUG=-all
  DISPLAY=)

find_program(WINEBOOT wineboot REQUIRED)
find_program(WINESERVER wineserver REQUIRED)

# A server left from an earlier run may not be a lasting one: it goes first.
# The lasting server and the services wineboot starts must not keep the
# test's output open, or CTest waits for them to the end: what they say
# goes to a file, shown when the start fails.
# The server needs the prefix's folder; wineboot fills it.
add_test(NAME wine.start
         COMMAND sh -c "mkdir -p \"$3\" && \"$1\" -k 2>/dev/null; { \"$1\" -p && \"$0\" --init; } >\"$2\" 2>&1 </dev/null || { cat \"$2\"; exit 1; }"
                 ${WINEBOOT} ${WINESERVER} ${WINE_TEST_HOME}/start.log ${WINE_TEST_HOME}/prefix)
add_test(NAME wine.end COMMAND ${WINESERVER} -k)
set_tests_properties(wine.start PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" FIXTURES_SETUP wine)
set_tests_properties(wine.end PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" FIXTURES_CLEANUP wine)

# add_wine_test(NAME name COMMAND command...): a test under wine's
# environment. A command that is a target of this build runs under wine;
# any other runs natively, and what it starts with wine finds the same
# prefix.
function(add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 WINE_TEST "" "NAME" "COMMAND")
  add_test(NAME ${WINE_TEST_NAME} COMMAND ${WINE_TEST_COMMAND})
  set_tests_properties(${WINE_TEST_NAME} PROPERTIES ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" FIXTURES_REQUIRED wine)
endfunction()
