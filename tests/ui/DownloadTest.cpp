// A download from the window's own button, and what only the window can
// show of it: the log's lines in its memo and a reason that fits panel 2 in
// the status bar's font. What a download does is the window layer's
// (tests/window).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include "catalogue/Download.h"
#include "download/BookDownload.h"
#include "support/BooksFixture.h"
#include "support/SampleService.h"
#include "support/WindowFixture.h"
#include "ui/LogMemo.h"
#include "ui/QtGbk.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

using namespace std::chrono_literals;

class Download : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    service_ = SampleService::Load(SAMPLE_SERVICE_DIR);
    settings_.Window.ResourceHost = service_.host;
    settings_.Window.Fetch.ExtraCaBundle = service_.caBundle;
    settings_.Window.Retry.Delays = {10ms, 20ms, 40ms};
  }

  // Lists `books`, makes row `row` current and counts the window's fetches.
  TfrmMain& Loaded(const std::vector<FixtureBook>& books, int row = 1) {
    WriteBooksFile(Folder() / "books.xl", books);
    settings_.Window.Seams.Download = [this](const download::TBookSource& source,
                                             const net::TFetchSettings& fetchSettings,
                                             const download::TRetryPolicy& retry, const net::TFetchHooks& hooks,
                                             const std::function<void(const download::TDownloadProgress&)>& progress) {
      fetched_.push_back(source.Urls.front());
      return download::DownloadBook(source, fetchSettings, retry, hooks, progress);
    };
    auto& w = Started();
    EXPECT_EQ(w.sgBooks->RowCount(), static_cast<int>(books.size()) + 1);
    w.sgBooks->SetRow(row);
    return w;
  }

  std::string Url(const std::string& id) const { return PdfUrl(service_.host, id); }
  std::filesystem::path Local(const std::string& title, const std::string& edition) const {
    return Folder() / "assets" / (title + "_" + edition + ".pdf");
  }
  QString Panel(int p) { return Window().StatusBar1->PanelText(p); }
  QStringList Log() { return Window().moLog->Lines(); }
  QString Hint() { return Log().first(); }

  SampleService service_;
  std::vector<std::string> fetched_;
};

TEST_F(Download, DownloadsTheBookLogsItsAddressAndOpensIt) {
  auto& w = Loaded({{"数学一年级上册", "人教版", "book-1"}});
  const QString hint = Hint();
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  const auto local = Local("数学一年级上册", "人教版");
  EXPECT_EQ(fetched_, std::vector<std::string>{Url("book-1")});
  EXPECT_EQ(ReadFileBytes(local), ReadFileBytes(service_.www / "edu_product/esp/default.pdf"));
  EXPECT_EQ(Opened(), std::vector<std::filesystem::path>{local});
  EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
  EXPECT_EQ(Panel(3), QString::fromStdString(local.string()));
  EXPECT_TRUE(Panel(4).startsWith(QString::fromUtf8("大小 20,")));
  EXPECT_EQ(Log(), (QStringList{hint, QString::fromStdString(Url("book-1")), ""}));
}

TEST_F(Download, LogKeepsFailuresOnTopAndDownloadsBelowThem) {
  auto& w = Loaded({{"甲", "版", "missing"}, {"乙", "版", "book-2"}});
  const QString hint = Hint();
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  w.sgBooks->SetRow(2);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_EQ(Log(),
            (QStringList{QString::fromStdString(Url("missing")), QString::fromStdString(Url("book-2")), hint, ""}));
}

TEST_F(Download, AnEmptiedLogTakesFailuresOnly) {
  auto& w = Loaded({{"甲", "版", "book-1"}, {"乙", "版", "missing"}});
  w.moLog->setPlainText("");
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_EQ(w.moLog->toPlainText(), "") << "a download adds no line to an empty log";
  EXPECT_EQ(Opened().size(), 1u);
  w.sgBooks->SetRow(2);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_EQ(Log(), (QStringList{QString::fromStdString(Url("missing")), ""}));
}

// A service that cannot be reached says so in panel 2 within ten seconds
// of the click, with the program's own waits between tries; the log keeps
// the address alone, for copying. Every reason a download can fail for
// fits the panel beside "下载失败：".
TEST_F(Download, AFailureSaysWhyInPanelTwoWithinTenSeconds) {
  settings_.Window.ResourceHost = "127.0.0.1:1";
  settings_.Window.Retry = {};
  auto& w = Loaded({{"甲", "版", "book-1"}});
  const QString hint = Hint();
  const std::string url = PdfUrl(settings_.Window.ResourceHost, "book-1");
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_EQ(Panel(2), QString::fromUtf8("下载失败：无法连接服务器"));
  EXPECT_EQ(Panel(3), QString::fromUtf8("下载失败 ") + QString::fromStdString(url));
  EXPECT_EQ(Log(), (QStringList{QString::fromStdString(url), hint, ""}));

  const QFontMetrics metrics(w.StatusBar1->font());
  const int room = w.StatusBar1->PanelWidth(2) - 2 * 3;  // less the text's margins
  for (const download::TFailure failure : download::AllFailures) {
    const QString text = QString::fromUtf8("下载失败：") + FromGbk(download::FailureText(failure, 404));
    EXPECT_LE(metrics.horizontalAdvance(text), room) << text.toStdString();
  }
}

}  // namespace
