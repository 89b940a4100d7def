# The window logic's tests that need only the recording window, the fake
# window service and the sample service: the Linux build runs them under the
# sanitizers (tests/window), the Windows build under wine (tests/windows).
set(WINDOW_LOGIC_PORTABLE_TESTS)
foreach(test WindowStartTest CloseAndFilterTest PreviewTest DownloadTest RefreshTest TermBooksTest ImportTest
             NestedCommandsTest WindowCacheTest)
  list(APPEND WINDOW_LOGIC_PORTABLE_TESTS ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
endforeach()
set(WINDOW_LOGIC_TEST_SUPPORT
  ${CMAKE_CURRENT_LIST_DIR}/../support/RecordingWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/../support/FakeWindowService.cpp)
