// The window as a user sees it at the screen's density: the filter lists'
// items and labels whole and apart, column 0 as wide as its widest number,
// any press on column 0 a tick, Tab round every control, the menu's row
// framed while the menu is open, and the whole window at the screen's
// scale. Each test runs three times, in suites launched at 100 %, 150 % and
// 200 % (QT_SCALE_FACTOR; tests/ui/CMakeLists.txt), on a screen the window
// fits.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "support/BooksFixture.h"
#include "support/Eventually.h"
#include "support/WindowFixture.h"
#include "ui/BookListMenu.h"
#include "ui/DropDownList.h"
#include "ui/LogMemo.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

// A pixel holds ink where it stands at least this far from its paper in
// some channel; the smoothing's fainter fringe reads as paper.
constexpr int kInkContrast = 16;
// Column 0's fill.
constexpr QRgb kColumnZeroGrey = 0xffdcdcdc;

bool IsInk(QRgb pixel, QRgb paper) {
  return std::abs(qRed(pixel) - qRed(paper)) >= kInkContrast ||
         std::abs(qGreen(pixel) - qGreen(paper)) >= kInkContrast ||
         std::abs(qBlue(pixel) - qBlue(paper)) >= kInkContrast;
}

// What the widget shows, in the screen's pixels.
QImage Shot(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A logical rectangle's device pixels in a shot of `ratio`.
QRect Device(const QRect& logical, qreal ratio) {
  const int left = qRound(logical.left() * ratio);
  const int top = qRound(logical.top() * ratio);
  return {left, top, qRound((logical.right() + 1) * ratio) - left, qRound((logical.bottom() + 1) * ratio) - top};
}

// The first and last rows (or columns) of `area` holding ink on `paper`.
std::optional<std::pair<int, int>> InkSpan(const QImage& image, const QRect& area, QRgb paper, Qt::Orientation along) {
  const bool rows = along == Qt::Vertical;
  const int first = rows ? area.top() : area.left();
  const int last = rows ? area.bottom() : area.right();
  std::optional<std::pair<int, int>> span;
  for (int line = first; line <= last; ++line) {
    const QRect strip = rows ? QRect(area.left(), line, area.width(), 1) : QRect(line, area.top(), 1, area.height());
    bool ink = false;
    for (int y = strip.top(); y <= strip.bottom() && !ink; ++y)
      for (int x = strip.left(); x <= strip.right() && !ink; ++x) ink = IsInk(image.pixel(x, y), paper);
    if (!ink) continue;
    if (!span) span.emplace(line, line);
    span->second = line;
  }
  return span;
}

std::optional<std::pair<int, int>> InkRows(const QImage& image, const QRect& area, QRgb paper) {
  return InkSpan(image, area, paper, Qt::Vertical);
}

std::optional<std::pair<int, int>> InkColumns(const QImage& image, const QRect& area, QRgb paper) {
  return InkSpan(image, area, paper, Qt::Horizontal);
}

// How many pixel rows `text` fills with ink when nothing cuts it.
int FreeInkHeight(const QFont& font, const QString& text, qreal ratio) {
  QImage paper(qCeil(200 * ratio), qCeil(80 * ratio), QImage::Format_RGB32);
  paper.setDevicePixelRatio(ratio);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, 40), text);
  }
  const auto rows = InkRows(paper, paper.rect(), qRgb(255, 255, 255));
  return rows ? rows->second - rows->first + 1 : 0;
}

// Counts the list menu's showings and closes it as soon as it is shown, so
// that a menu opening where none should cannot hold the test; `whileOpen`
// runs with the menu on screen.
struct MenuWatch : QObject {
  explicit MenuWatch(QMenu* watched) : menu(watched) { menu->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      ++shown;
      QMetaObject::invokeMethod(
          menu,
          [this] {
            if (whileOpen) whileOpen();
            menu->close();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
  QMenu* menu;
  int shown = 0;
  std::function<void()> whileOpen;
};

class WindowLook : public WindowFixture, public ::testing::WithParamInterface<double> {
 protected:
  // The window on screen and active, with `books` listed.
  TfrmMain& OnScreen(const std::vector<FixtureBook>& books = NumberedBooks(12)) {
    WriteBooksFile(Folder() / "books.xl", books);
    auto& w = Shown();
    Started();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.devicePixelRatioF(), GetParam()) << "the suite's launcher sets QT_SCALE_FACTOR";
    return w;
  }

  qreal Ratio() { return Window().devicePixelRatioF(); }

  // A click of `button` at `at` of the grid, handed to the window as the
  // window system hands it over: a right press then asks for a menu.
  void Press(Qt::MouseButton button, QPoint at) {
    auto& w = Window();
    QTest::mouseClick(w.windowHandle(), button, {}, w.sgBooks->mapTo(&w, at));
  }

  static bool HasFocusIn(const QWidget* control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
  }

  // Presses `key` where the focus is and waits until `control` has it.
  static ::testing::AssertionResult KeyMovesFocusTo(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                                    const QWidget* control) {
    QSignalSpy changed(qApp, &QApplication::focusChanged);
    QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), key, modifiers);
    while (!HasFocusIn(control))
      if (!changed.wait(10000))
        return ::testing::AssertionFailure()
               << "the focus stays in " << QApplication::focusWidget()->metaObject()->className() << " "
               << QApplication::focusWidget()->objectName().toStdString();
    return ::testing::AssertionSuccess();
  }
};

// Every item's text draws whole in its row, and between the ink of any two
// neighbours lies at least one blank pixel row.
TEST_P(WindowLook, FilterItemsDrawWholeWithABlankRowBetweenNeighbours) {
  auto& w = OnScreen();
  for (TDropDownList* box : {w.cbxND, w.cbxKM, w.cbxCB}) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->showPopup();
    QAbstractItemView* items = box->view();
    ASSERT_TRUE(Eventually([&] { return items->isVisible(); }));
    const QImage shown = Shot(items->viewport());
    const QRect seen = items->viewport()->rect();
    std::optional<int> lastInkAbove;
    int checked = 0;
    for (int i = 0; i < box->count(); ++i) {
      const QRect item = items->visualRect(box->model()->index(i, 0));
      if (!seen.contains(item)) continue;
      SCOPED_TRACE(box->itemText(i).toStdString());
      EXPECT_GE(item.height(), 12);
      const QPalette::ColorRole paper = i == box->currentIndex() ? QPalette::Highlight : QPalette::Base;
      const auto ink = InkRows(shown, Device(item, Ratio()), items->palette().color(QPalette::Active, paper).rgb());
      ASSERT_TRUE(ink) << "item " << i << " shows nothing";
      EXPECT_EQ(ink->second - ink->first + 1, FreeInkHeight(box->font(), box->itemText(i), Ratio())) << "cut";
      if (lastInkAbove) EXPECT_GE(ink->first - *lastInkAbove, 2) << "touches the item above";
      lastInkAbove = ink->second;
      ++checked;
    }
    EXPECT_GE(checked, std::min(box->count(), 4));
    box->hidePopup();
    EXPECT_TRUE(Eventually([&] { return !items->isVisible(); }));
  }
}

// Closed, each list shows one whole plain line round it at any scale.
TEST_P(WindowLook, FilterListsKeepTheirWholeOutline) {
  auto& w = OnScreen();
  for (TDropDownList* box : {w.cbxND, w.cbxKM, w.cbxCB}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QImage closed = Shot(box);
    const QRgb line = box->palette().color(QPalette::Active, QPalette::Text).rgb();
    const QRect all = closed.rect();
    for (int x = 0; x <= all.right(); ++x) {
      ASSERT_EQ(closed.pixel(x, 0), line) << "top, x " << x;
      ASSERT_EQ(closed.pixel(x, all.bottom()), line) << "bottom, x " << x;
    }
    for (int y = 0; y <= all.bottom(); ++y) {
      ASSERT_EQ(closed.pixel(0, y), line) << "left, y " << y;
      ASSERT_EQ(closed.pixel(all.right(), y), line) << "right, y " << y;
    }
  }
}

// Each label stands where it was drawn, grown downward where its ink needs
// more than 12 pixels, and shows its characters whole.
TEST_P(WindowLook, FilterLabelsDrawWhole) {
  auto& w = OnScreen();
  const QImage group = Shot(w.GroupBox1);
  const QRgb paper = group.pixel(Device(QRect(2, 2, 1, 1), Ratio()).topLeft());
  struct Described {
    QLabel* label;
    QRect bounds;
  };
  for (const Described& d : {Described{w.Label1, {8, 21, 24, 12}}, Described{w.Label2, {105, 20, 24, 12}},
                             Described{w.Label3, {235, 19, 24, 12}}}) {
    SCOPED_TRACE(d.label->text().toStdString());
    const QRect placed = d.label->geometry();
    EXPECT_EQ(placed.topLeft(), d.bounds.topLeft());
    EXPECT_EQ(placed.width(), d.bounds.width());
    EXPECT_GE(placed.height(), d.bounds.height());
    EXPECT_LE(placed.bottom(), w.GroupBox1->height() - 2) << "inside the group box";
    const auto ink = InkRows(group, Device(placed, Ratio()), paper);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->second - ink->first + 1, FreeInkHeight(d.label->font(), d.label->text(), Ratio())) << "cut";
  }
}

// Column 0 holds the box and the widest row number with a margin either
// side of the number, at least its 40 pixels; the title column gives up
// what the list cannot hold besides.
TEST_P(WindowLook, ColumnZeroHoldsTheBoxAndTheWidestRowNumber) {
  auto& w = OnScreen();
  TStringGrid& grid = *w.sgBooks;
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, grid.fontMetrics().horizontalAdvance(QLatin1Char(c)));
  struct Rows {
    int count;  // the header row included
    int digits;
  };
  for (const Rows& r : {Rows{2, 1}, Rows{10, 1}, Rows{11, 2}, Rows{3000, 4}, Rows{30001, 5}, Rows{13, 2}}) {
    SCOPED_TRACE(r.count);
    w.SetRowCount(r.count);
    w.GoToRow(r.count - 1);
    QCoreApplication::processEvents();  // the table's own layout follows its columns' widths
    EXPECT_EQ(grid.ColWidth(0), std::max(40, 16 + r.digits * digit + 2 * 2));
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "the three columns fit the list";
    EXPECT_EQ(grid.ColWidth(2), 273);
    if (r.digits <= 4) EXPECT_EQ(grid.ColWidth(1), 332);

    // The last row's number, between the box and the column's line.
    const QRect cell = grid.CellRect(0, r.count - 1);
    ASSERT_TRUE(cell.isValid());
    // Across the cell: the box, a blank, the number, a blank and the line
    // (which at a fractional scale may reach into the cell).
    const QImage list = Shot(&grid);
    // Less a pixel above and below, where the grid's lines may reach in.
    const QRect area = Device(cell, Ratio()).adjusted(0, 1, 0, -1);
    std::vector<bool> inked;  // by column
    std::vector<bool> whole;  // ink from the cell's top to its bottom
    for (int x = area.left(); x <= area.right(); ++x) {
      const auto rows = InkRows(list, QRect(x, area.top(), 1, area.height()), kColumnZeroGrey);
      inked.push_back(rows.has_value());
      whole.push_back(rows == std::pair(area.top(), area.bottom()));
    }
    auto lineAt = static_cast<int>(inked.size());
    while (lineAt > static_cast<int>(inked.size()) - qCeil(Ratio()) && whole[static_cast<std::size_t>(lineAt - 1)])
      --lineAt;
    int x = 0;
    while (x < lineAt && inked[static_cast<std::size_t>(x)]) ++x;  // the box
    const int boxEnd = x;
    while (x < lineAt && !inked[static_cast<std::size_t>(x)]) ++x;
    const int numberStart = x;
    int numberEnd = numberStart;
    for (; x < lineAt; ++x)
      if (inked[static_cast<std::size_t>(x)]) numberEnd = x + 1;
    EXPECT_GT(boxEnd, qRound(12 * Ratio())) << "the box";
    EXPECT_GE(numberStart - boxEnd, 1) << "the number touches the box";
    EXPECT_GT(numberEnd, numberStart) << "no row number";
    EXPECT_GE(lineAt - numberEnd, 1) << "the number reaches the column's line";
  }
}

// Column 0 ticks at a press of any button, and no menu opens over column
// 0 or the header row; over a title it does.
TEST_P(WindowLook, AnyButtonOnColumnZeroTicksAndNoMenuOpensThereOrOnTheHeader) {
  auto& w = OnScreen();
  MenuWatch menu(w.pmBooks);
  const int boxX = 7;
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    const bool before = w.Logic().RowTicked(2);
    Press(button, QPoint(boxX, w.sgBooks->CellRect(0, 2).center().y()));
    EXPECT_NE(w.Logic().RowTicked(2), before);
    Press(button, w.sgBooks->CellRect(0, 3).center());  // the number
    Press(button, w.sgBooks->CellRect(0, 0).center());
    Press(button, w.sgBooks->CellRect(1, 0).center());
    Press(button, w.sgBooks->CellRect(2, 0).center());
  }
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(menu.shown, 0);
  EXPECT_EQ(w.sgBooks->Row(), 1) << "no press here picks a row";

  Press(Qt::RightButton, w.sgBooks->CellRect(1, 4).center());
  EXPECT_EQ(menu.shown, 1) << "over a title the menu opens";
}

// Tab goes list, stage, subject, edition, 打开, 下一页, 上一页, the browser,
// the log and back to the list, Shift+Tab the other way; the log keeps no
// tab character.
TEST_P(WindowLook, TabGoesRoundEveryControlAndTheLogKeepsNoTab) {
  auto& w = OnScreen();
  const QString log = w.moLog->toPlainText();
  const std::vector<QWidget*> cycle = {w.cbxND,  w.cbxKM,       w.cbxCB, w.btnOpen, w.btnNext,
                                       w.btnPre, w.WebBrowser1, w.moLog, w.sgBooks};
  EXPECT_TRUE(HasFocusIn(w.sgBooks)) << "the list has the focus at first";
  for (QWidget* control : cycle)
    EXPECT_TRUE(KeyMovesFocusTo(Qt::Key_Tab, {}, control)) << control->objectName().toStdString();
  for (auto control = cycle.rbegin() + 1; control != cycle.rend(); ++control)
    EXPECT_TRUE(KeyMovesFocusTo(Qt::Key_Tab, Qt::ShiftModifier, *control)) << (*control)->objectName().toStdString();
  EXPECT_TRUE(KeyMovesFocusTo(Qt::Key_Tab, Qt::ShiftModifier, w.sgBooks));
  EXPECT_EQ(w.moLog->toPlainText(), log);
}

// While the menu is open a frame runs round the row its commands take; the
// current row, its highlight and the preview stay; the frame goes with the
// menu.
TEST_P(WindowLook, TheMenusRowIsFramedWhileTheMenuIsOpen) {
  auto& w = OnScreen();
  TStringGrid& grid = *w.sgBooks;
  w.GoToRow(2);
  QCoreApplication::processEvents();
  const QImage before = Shot(&grid);
  MenuWatch menu(w.pmBooks);
  QImage during;
  QRect menuPlace;
  menu.whileOpen = [&] {
    during = Shot(&grid);
    menuPlace = w.pmBooks->geometry();
  };
  Press(Qt::RightButton, grid.CellRect(1, 5).center());
  ASSERT_EQ(menu.shown, 1);
  ASSERT_FALSE(during.isNull());
  const QImage after = Shot(&grid);

  const QRect row(grid.CellRect(0, 5).topLeft(), grid.CellRect(2, 5).bottomRight());
  const QRect frame = Device(row, Ratio());
  // A line of one pixel at the window's scale on each of the row's edges:
  // where a logical pixel's middle falls, give or take the screen pixel its
  // rounding takes.
  const int top = qFloor((row.top() + 0.5) * Ratio());
  const int bottom = qFloor((row.bottom() + 0.5) * Ratio());
  const int left = qFloor((row.left() + 0.5) * Ratio());
  const int right = qFloor((row.right() + 0.5) * Ratio());
  auto dark = [&](int x, int y) { return qGray(during.pixel(x, y)) < 64; };
  // Column 0 and the cells are widgets of their own, each placed on the
  // screen's pixels by itself: a line across both may step by a pixel.
  const int cells = qFloor((grid.CellRect(1, 5).left() + 0.5) * Ratio());
  auto lineFromTo = [&](int y, int from, int to) {
    for (int near = y - 1; near <= y + 1; ++near) {
      int x = from;
      while (x <= to && dark(x, near)) ++x;
      if (x > to) return true;
    }
    return false;
  };
  auto lineAcross = [&](int y) { return lineFromTo(y, left + 2, cells - 3) && lineFromTo(y, cells + 2, right - 2); };
  auto lineDown = [&](int x) {
    for (int near = x - 1; near <= x + 1; ++near) {
      int y = top + 2;
      while (y <= bottom - 2 && dark(near, y)) ++y;
      if (y > bottom - 2) return true;
    }
    return false;
  };
  EXPECT_TRUE(lineAcross(top)) << "top";
  EXPECT_TRUE(lineAcross(bottom)) << "bottom";
  EXPECT_TRUE(lineDown(left)) << "left";
  EXPECT_TRUE(lineDown(right)) << "right";
  // Elsewhere the list is as it was: the current row keeps its highlight.
  const QRect current = Device(QRect(grid.CellRect(0, 2).topLeft(), grid.CellRect(2, 2).bottomRight()), Ratio());
  EXPECT_EQ(during.copy(current), before.copy(current));
  EXPECT_GT(menuPlace.top(), grid.mapToGlobal(row.bottomLeft()).y()) << "the menu hides none of the row";
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(w.Logic().CurPage(), 0) << "nothing previewed";
  EXPECT_EQ(after.copy(frame.adjusted(-2, -2, 2, 2)), before.copy(frame.adjusted(-2, -2, 2, 2))) << "the frame stays";
}

// Centred on the work area, the window shows the window table at the
// screen's scale: its size, the list's line, the check boxes, the fonts
// (by the labels' ink, above); panel 3 keeps the window's outer width
// less 500 of the screen's pixels, which do not scale.
TEST_P(WindowLook, TheWindowTableAtTheScreensScale) {
  auto& w = OnScreen();
  const QRect area = w.screen()->availableGeometry();
  EXPECT_LE(std::abs(w.frameGeometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(w.frameGeometry().center().y() - area.center().y()), 1);
  const QImage screen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_LE(std::abs(screen.width() - 1147 * Ratio()), 1);
  EXPECT_LE(std::abs(screen.height() - 711 * Ratio()), 1);

  // The list's right line, the last of its 673 pixels, from top to bottom.
  const int lineX = qFloor(672 * Ratio());
  const QRgb line = screen.pixel(lineX, qRound(300 * Ratio()));
  for (int y = qRound(2 * Ratio()); y < qRound(571 * Ratio()); ++y)
    ASSERT_EQ(screen.pixel(lineX, y), line) << "y " << y;
  EXPECT_NE(screen.pixel(qCeil(673 * Ratio()), qRound(300 * Ratio())), line) << "the browser lies beside it";

  // A box: 15 by 16 pixels of the window's scale, in column 0's grey.
  const QRect cell = w.sgBooks->CellRect(0, 3).translated(w.sgBooks->mapTo(&w, QPoint(0, 0)));
  const QRect box = Device(QRect(cell.left(), cell.top(), 16, cell.height()), Ratio());
  const auto columns = InkColumns(screen, box, qRgb(220, 220, 220));
  const auto rows = InkRows(screen, box, qRgb(220, 220, 220));
  ASSERT_TRUE(columns && rows);
  EXPECT_GE(columns->second - columns->first + 1, qRound(12 * Ratio()));
  EXPECT_GE(rows->second - rows->first + 1, qRound(12 * Ratio()));

  const int outer = qRound(w.windowHandle()->frameGeometry().width() * Ratio());
  EXPECT_EQ(w.StatusBar1->PanelWidth(3), qRound((outer - 500) / Ratio()));
}

INSTANTIATE_TEST_SUITE_P(At100, WindowLook, ::testing::Values(1.0), [](const auto&) { return "OneToOne"; });
INSTANTIATE_TEST_SUITE_P(At150, WindowLook, ::testing::Values(1.5), [](const auto&) { return "OneAndAHalf"; });
INSTANTIATE_TEST_SUITE_P(At200, WindowLook, ::testing::Values(2.0), [](const auto&) { return "Double"; });

}  // namespace
