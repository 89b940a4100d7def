// The Windows window's own parts, without a window: the log's text with a
// line inserted, and the book grid's cell store.

#include <exdispid.h>
#include <gtest/gtest.h>

#include "win32ui/BrowserEvents.h"
#include "win32ui/GridGeometry.h"
#include "win32ui/GridScrollBars.h"
#include "win32ui/LogMemo.h"
#include "win32ui/UnitStringGrid.h"
#include "win32ui/WindowCommands.h"
#include "win32ui/WindowsDesktop.h"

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

// Every key the window takes, with the focus where it matters.
TEST(WindowKeys, EachKeyGivesItsCommand) {
  using C = TWindowCommand;
  using P = TKeyPlace;
  struct Case {
    WPARAM key;
    bool control, shift;
    P place;
    C command;
  };
  const Case cases[] = {
      {VK_SPACE, false, false, P::List, C::ToggleTick},
      {VK_SPACE, false, false, P::Elsewhere, C::None},
      {VK_SPACE, true, false, P::List, C::None},
      {'A', true, false, P::List, C::TickAllListed},
      {'A', true, false, P::Elsewhere, C::None},
      {'A', true, true, P::Elsewhere, C::ClearTicks},
      {'O', true, false, P::Elsewhere, C::Open},
      {'O', false, false, P::List, C::None},
      {'F', true, false, P::Elsewhere, C::ShowFind},
      {VK_F3, false, false, P::Elsewhere, C::FindNext},
      {VK_F3, false, true, P::List, C::FindPrevious},
      {VK_F5, false, false, P::FindLine, C::Refresh},
      {'E', true, false, P::Elsewhere, C::OpenBooksFolder},
      {'C', true, false, P::List, C::CopyAddress},
      {'C', true, false, P::Elsewhere, C::None},
      {VK_ESCAPE, false, false, P::FindLine, C::HideFind},
      {VK_ESCAPE, false, false, P::List, C::None},
      {VK_RETURN, false, false, P::FindLine, C::FindNext},
      {VK_RETURN, false, true, P::FindLine, C::FindPrevious},
      {VK_RETURN, false, false, P::List, C::None},
      {VK_TAB, false, false, P::Elsewhere, C::NextControl},
      {VK_TAB, false, true, P::FindLine, C::PreviousControl},
      {VK_TAB, true, false, P::List, C::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCommand(c.key, c.control, c.shift, c.place), c.command)
        << c.key << (c.control ? " Ctrl" : "") << (c.shift ? " Shift" : "");
}

TEST(WindowKeys, TabGoesRoundTheCycle) {
  EXPECT_EQ(StepInCycle(9, 0, false), 1);
  EXPECT_EQ(StepInCycle(9, 8, false), 0) << "from the log back to the list";
  EXPECT_EQ(StepInCycle(9, 0, true), 8);
  EXPECT_EQ(StepInCycle(9, 4, true), 3);
  EXPECT_EQ(StepInCycle(9, -1, false), 0) << "from a control outside the cycle";
  EXPECT_EQ(StepInCycle(9, -1, true), 8);
  EXPECT_EQ(StepInCycle(0, 0, false), -1);
}

// NewWindow2 hands over (Cancel, ppDisp), NewWindow3 (bstrUrl,
// bstrUrlContext, dwFlags, Cancel, ppDisp): both are refused through
// their own Cancel, and no other argument is touched.
TEST(BrowserEvents, EveryNewWindowIsRefusedThroughItsCancel) {
  for (const DISPID event : {DISPID_NEWWINDOW2, DISPID_NEWWINDOW3}) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT_BOOL untouched = VARIANT_FALSE;
    const UINT count = event == DISPID_NEWWINDOW2 ? 2 : 5;
    VARIANTARG arguments[5]{};
    for (UINT i = 0; i < count; ++i) {
      arguments[i].vt = VT_BYREF | VT_BOOL;
      arguments[i].pboolVal = &untouched;
    }
    arguments[count - 2].pboolVal = &cancel;
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    EXPECT_TRUE(RefuseNewWindow(event, parameters)) << event;
    EXPECT_EQ(cancel, VARIANT_TRUE) << event;
    EXPECT_EQ(untouched, VARIANT_FALSE) << event;
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANTARG argument{};
  argument.vt = VT_BYREF | VT_BOOL;
  argument.pboolVal = &cancel;
  DISPPARAMS other{&argument, nullptr, 1, 0};
  EXPECT_FALSE(RefuseNewWindow(DISPID_NEWWINDOW2, other)) << "not the event's arguments";
  EXPECT_FALSE(RefuseNewWindow(DISPID_NAVIGATECOMPLETE2, other));
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

// Every answer of the shell's open is told as the Linux desktop's opener
// tells its own: taken, no program for the type, or a failure with its
// reason, which the window shows.
TEST(ShellOpen, EveryAnswerIsAnOutcome) {
  struct Case {
    INT_PTR result;
    TOpenEnd end;
    const char* reason;
  };
  for (const Case& c :
       {Case{33, TOpenEnd::Opened, ""}, Case{42, TOpenEnd::Opened, ""}, Case{SE_ERR_NOASSOC, TOpenEnd::NoProgram, ""},
        Case{SE_ERR_ASSOCINCOMPLETE, TOpenEnd::NoProgram, ""},
        Case{ERROR_FILE_NOT_FOUND, TOpenEnd::Failed, "找不到文件"},
        Case{ERROR_PATH_NOT_FOUND, TOpenEnd::Failed, "找不到路径"},
        Case{SE_ERR_ACCESSDENIED, TOpenEnd::Failed, "拒绝访问"}, Case{0, TOpenEnd::Failed, "内存不足"},
        Case{SE_ERR_SHARE, TOpenEnd::Failed, "文件正被另一个程序使用"},
        Case{SE_ERR_DDETIMEOUT, TOpenEnd::Failed, "打开它的程序没有应答"},
        Case{SE_ERR_DLLNOTFOUND, TOpenEnd::Failed, "缺少打开它所需的程序库"},
        Case{11, TOpenEnd::Failed, "打开失败（代码 11）"}}) {
    const TOpenOutcome outcome = ShellOpenOutcome(c.result);
    EXPECT_EQ(outcome.End, c.end) << c.result;
    EXPECT_EQ(outcome.Reason, c.reason) << c.result;
  }
}

TEST(GridScrollBars, EachRequestMovesTheListAsTheBarSays) {
  SCROLLINFO info{};
  info.nMin = 1;
  info.nMax = 2999;
  info.nPage = 26;
  info.nPos = 100;
  info.nTrackPos = 777;
  struct Case {
    WORD request;
    int position;
  };
  for (const Case& c :
       {Case{SB_LINEUP, 99}, Case{SB_LINEDOWN, 101}, Case{SB_PAGEUP, 74}, Case{SB_PAGEDOWN, 126}, Case{SB_TOP, 1},
        Case{SB_BOTTOM, 2999}, Case{SB_THUMBTRACK, 777}, Case{SB_THUMBPOSITION, 777}, Case{SB_ENDSCROLL, 100}})
    EXPECT_EQ(ScrolledPosition(info, c.request, 1), c.position) << c.request;
  EXPECT_EQ(ScrolledPosition(info, SB_LINEDOWN, 332), 432) << "a column's width sideways";
}

}  // namespace
