// The Windows window's own parts, without a window: the log's text with a
// line inserted, and the book grid's cell store.

#include <gtest/gtest.h>

#include "win32ui/LogMemo.h"
#include "win32ui/UnitStringGrid.h"

namespace {

struct LineCase {
  std::wstring text;
  int index;
  std::wstring expected;
};

class LogLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineTest, InsertsAsTheMemoDoes) {
  const LineCase& c = GetParam();
  EXPECT_EQ(log_lines::InsertLine(c.text, c.index, L"URL"), c.expected);
}

// The log starts as its hint and a line break, so it has an empty last
// line: a download's address goes in as line 1, a failure's as line 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineTest,
    ::testing::Values(LineCase{L"hint\r\n", 1, L"hint\r\nURL\r\n"}, LineCase{L"hint\r\n", 0, L"URL\r\nhint\r\n"},
                      LineCase{L"failed\r\nhint\r\n", 1, L"failed\r\nURL\r\nhint\r\n"},
                      // One past the last line: appended only after a line
                      // that holds text.
                      LineCase{L"hint", 1, L"hint\r\nURL"}, LineCase{L"", 1, L""}, LineCase{L"", 0, L"URL\r\n"},
                      LineCase{L"a\r\nb\r\n", 3, L"a\r\nb\r\n"}, LineCase{L"hint\r\n", -1, L"hint\r\n"},
                      // Lines the box wraps are still one line.
                      LineCase{std::wstring(300, L'x') + L"\r\n", 1, std::wstring(300, L'x') + L"\r\nURL\r\n"}));

// The catalogue parks the book index in column 3 and relies on rows behind
// the row count keeping their texts.
TEST(GridCells, KeepTextsOutsideTheCountsAndSurviveShrinking) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(3000);
  grid.SetRow(1);
  grid.SetCells(3, 12, "12");
  grid.SetCells(1, 2999, "last");
  grid.SetRowCount(1);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Row(), 0);  // no data row is current
  EXPECT_EQ(grid.Cells(3, 12), "12");
  EXPECT_EQ(grid.Cells(1, 2999), "last");
  grid.SetRowCount(0);
  EXPECT_EQ(grid.RowCount(), 1);  // the header row always counts
  grid.SetRowCount(20);
  EXPECT_EQ(grid.Cells(3, 12), "12");
  EXPECT_EQ(grid.Cells(7, 40000), "");
  grid.SetCells(-1, 4, "ignored");
  EXPECT_EQ(grid.Cells(-1, 4), "");
}

TEST(GridCells, CurrentRowFollowsAShrinkToTheLastRowLeft) {
  TStringGrid grid;
  grid.SetColCount(3);
  grid.SetRowCount(100);
  grid.SetRow(80);
  grid.SetRowCount(10);
  EXPECT_EQ(grid.Row(), 9);
  grid.SetRow(50);  // outside: ignored
  EXPECT_EQ(grid.Row(), 9);
}

}  // namespace
