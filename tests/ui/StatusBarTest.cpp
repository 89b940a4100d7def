#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <vector>

#include "support/Eventually.h"
#include "ui/StatusBar.h"

namespace {

// Records what panel 1 held each time the bar was painted.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(TStatusBar& bar) : bar_(bar) { bar.installEventFilter(this); }
  std::vector<QString> painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(bar_.PanelText(1));
    return false;
  }

 private:
  TStatusBar& bar_;
};

class StatusBarPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.AddPanel(100, Qt::AlignLeft);
    bar_.AddPanel(100, Qt::AlignLeft);
    bar_.resize(300, 19);
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    // The first paint of the whole bar is behind us; no text has changed, so
    // no pause is running.
    ASSERT_TRUE(Eventually([&] { return !recorder_.painted.empty(); }));
    QCoreApplication::processEvents();
    recorder_.painted.clear();
  }

  TStatusBar bar_;
  PaintRecorder recorder_{bar_};
};

TEST_F(StatusBarPaint, ALoneChangeIsPaintedAtOnce) {
  bar_.SetPanelText(1, QStringLiteral("下载完成"));
  QCoreApplication::processEvents();
  ASSERT_FALSE(recorder_.painted.empty());
  EXPECT_EQ(recorder_.painted.back(), QStringLiteral("下载完成"));
}

TEST_F(StatusBarPaint, AStreamOfReportsPaintsAFewTimesAndEndsOnTheLastText) {
  // As a download's reports arrive: one queued report per block, the event
  // loop running between them.
  const int reports = 400;
  QElapsedTimer clock;
  clock.start();
  for (int i = 1; i <= reports; ++i) {
    bar_.SetPanelText(1, QString::number(i));
    QCoreApplication::processEvents();
  }
  const qint64 elapsedMs = clock.elapsed();
  const QString last = QString::number(reports);
  EXPECT_EQ(bar_.PanelText(1), last) << "the text itself changes with every report";
  ASSERT_TRUE(Eventually([&] { return !recorder_.painted.empty() && recorder_.painted.back() == last; }, 1000));
  // A paint at once, then one per 40 ms pause at most, and the last text.
  EXPECT_LE(recorder_.painted.size(), static_cast<std::size_t>(3 + elapsedMs / 40)) << "over " << elapsedMs << " ms";
}

}  // namespace
