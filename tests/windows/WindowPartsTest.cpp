// The Windows window's own parts, without a window: the log's text with a
// line inserted, and the book grid's cell store.

#include <gtest/gtest.h>

#include "win32ui/GridGeometry.h"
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

// Rows of 20 pixels with their line, column 0 of 40: what a point hits,
// the header row staying, the other columns passing under column 0.
TEST(GridGeometry, APointHitsTheCellDrawnThere) {
  TGridGeometry grid;
  grid.ColWidths = {40, 332, 273};
  grid.RowHeight = 20;
  grid.RowCount = 3000;
  grid.TopRow = 101;
  grid.LeftOffset = 50;
  grid.ClientWidth = 600;
  grid.ClientHeight = 21 * 10 + 5;
  struct Case {
    int x, y;
    int column, row;
  };
  for (const Case& c : {Case{5, 5, 0, 0}, Case{5, 25, 0, 101}, Case{40, 25, 0, 101}, Case{41, 25, 1, 101},
                        Case{60, 46, 1, 102}, Case{42 + 332 - 50, 46, 2, 102}, Case{-1, 5, -1, -1}, Case{5, -1, -1, -1},
                        Case{599, 25, -1, -1}, Case{597, 25, 2, 101}}) {
    const TGridPoint hit = grid.CellAt(c.x, c.y);
    EXPECT_EQ(hit.Column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(hit.Row, c.row) << c.x << "," << c.y;
  }
  EXPECT_EQ(grid.VisibleDataRows(), 9);
  EXPECT_EQ(grid.RowTop(0), 0);
  EXPECT_EQ(grid.RowTop(101), 21);
  EXPECT_EQ(grid.ColumnLeft(1), 41 - 50);
  EXPECT_EQ(grid.SizingColumnAt(40 - 2, 5), 0) << "the line right of a header cell";
  EXPECT_EQ(grid.SizingColumnAt(40 - 2, 25), -1) << "only in the header row";
  EXPECT_EQ(grid.ClampedTopRow(0), 1);
  EXPECT_EQ(grid.ClampedTopRow(5000), 3000 - 9);
  EXPECT_EQ(grid.ClampedLeftOffset(-5), 0);
  EXPECT_EQ(grid.ClampedLeftOffset(1000), 41 + 333 + 274 - 600);
  grid.RowCount = 5;
  EXPECT_EQ(grid.RowAt(21 * 5 + 1), -1) << "below the last row";
}

}  // namespace
