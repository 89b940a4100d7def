// The window in a window manager's frame, as on a desktop: where it stands,
// how the status bar follows the outer width, and how narrow it may be made.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "support/Eventually.h"
#include "support/WindowFixture.h"
#include "ui/LogMemo.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

// Records panel 3's width at every paint of the status bar.
struct PanelWidthAtPaint : QObject {
  explicit PanelWidthAtPaint(TStatusBar* statusBar) : bar(statusBar) { bar->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) widths.push_back(bar->PanelWidth(3));
    return false;
  }
  TStatusBar* bar;
  std::vector<int> widths;
};

// Runs under run-on-desktop.sh, which starts the window manager.
class MainWindowInFrame : public WindowFixture {
 protected:
  // The window shown, framed and painted.
  TfrmMain& Framed() {
    auto& w = Shown();
    EXPECT_TRUE(Eventually([&] { return w.windowHandle()->frameGeometry().height() > w.height(); }))
        << "no frame: is a window manager running (run-on-desktop.sh)?";
    return w;
  }
};

TEST_F(MainWindowInFrame, WholeFrameIsCentredOnTheScreen) {
  auto& w = Framed();
  EXPECT_EQ(w.size(), QSize(1147, 711));
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_TRUE(Eventually([&] { return w.windowHandle()->frameGeometry().center() == screen.center(); }));
  EXPECT_EQ(w.windowHandle()->frameGeometry().center().y(), screen.center().y());
  EXPECT_EQ(w.windowHandle()->frameGeometry().center().x(), screen.center().x());
}

// Panel 3 ends 150 short of the outer width from the first paint on,
// before any resize.
TEST_F(MainWindowInFrame, PanelThreeFollowsTheOuterWidthFromTheFirstShow) {
  auto& w = Window();
  PanelWidthAtPaint painted(w.StatusBar1);
  Framed();
  ASSERT_TRUE(Eventually([&] { return !painted.widths.empty(); })) << "the status bar was never painted";
  const int outer = w.windowHandle()->frameGeometry().width();
  ASSERT_GT(outer, 1147) << "the frame's sides count";
  EXPECT_EQ(painted.widths.front(), outer - 500);
  EXPECT_EQ(w.StatusBar1->PanelRect(3).right() + 1, outer - 150);
}

// Any width: what does not fit is clipped, the list keeps its width and
// place, and panel 3 shrinks to nothing below 500 outer pixels.
TEST_F(MainWindowInFrame, MayBeMadeNarrowerThanTheList) {
  auto& w = Framed();
  EXPECT_LE(w.windowHandle()->minimumWidth(), 1);
  for (const int width : {600, 400, 120}) {
    SCOPED_TRACE(width);
    w.resize(width, 711);
    EXPECT_TRUE(Eventually([&] { return w.windowHandle()->width() == width; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), width);
    EXPECT_EQ(w.sgBooks->geometry(), QRect(0, 0, 673, 573));
    EXPECT_EQ(w.StatusBar1->geometry(), QRect(0, 692, width, 19));
    const int outer = w.windowHandle()->frameGeometry().width();
    EXPECT_EQ(w.StatusBar1->PanelWidth(3), std::max(0, outer - 500));
    // Panel 4 reaches the bar's end unless panels 0 to 2 already pass it.
    EXPECT_EQ(w.StatusBar1->PanelRect(4).right() + 1, std::max(width, 350));
  }
}

// At 150 % on a screen of 1400 x 1000 pixels the window, 1720 x 1066 of
// them and its frame, does not fit. It takes the work area from its top
// left; the docking clips what lies beyond: the list keeps its width, the
// browser gives way, the log, the group box and the status bar keep their
// heights at the bottom. Runs under run-on-desktop.sh with that screen and
// QT_SCALE_FACTOR=1.5 (tests/ui/CMakeLists.txt).
class MainWindowOnASmallScreen : public MainWindowInFrame {};

TEST_F(MainWindowOnASmallScreen, FillsTheWorkAreaFromItsTopLeftAndTheBrowserGivesWay) {
  auto& w = Framed();
  ASSERT_EQ(w.devicePixelRatioF(), 1.5) << "the suite's launcher sets QT_SCALE_FACTOR";
  const QRect area = w.screen()->availableGeometry();
  ASSERT_LT(area.width(), 1147);
  ASSERT_LT(area.height(), 711);
  EXPECT_TRUE(Eventually([&] { return w.windowHandle()->frameGeometry() == area; }))
      << "the frame stands at " << w.windowHandle()->frameGeometry().x() << "," << w.windowHandle()->frameGeometry().y()
      << ", " << w.windowHandle()->frameGeometry().width() << " x " << w.windowHandle()->frameGeometry().height();
  QCoreApplication::processEvents();
  const int top = w.height() - 70 - 49 - 19;
  EXPECT_EQ(w.sgBooks->geometry(), QRect(0, 0, 673, top));
  EXPECT_EQ(w.WebBrowser1->geometry(), QRect(673, 0, w.width() - 673, top));
  EXPECT_EQ(w.moLog->geometry(), QRect(0, top, w.width(), 70));
  EXPECT_EQ(w.GroupBox1->geometry(), QRect(0, top + 70, w.width(), 49));
  EXPECT_EQ(w.StatusBar1->geometry(), QRect(0, top + 70 + 49, w.width(), 19));
}

}  // namespace
