#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "catalogue/Download.h"
#include "download/BookDownload.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TestServer.h"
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
      if (beforeFetch_) beforeFetch_();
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
  std::function<void()> beforeFetch_;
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

TEST_F(Download, AFileAlreadyThereIsOpenedWithoutTheNetwork) {
  auto& w = Loaded({{"语文", "统编版", "book-1"}});
  const auto local = Local("语文", "统编版");
  std::filesystem::create_directories(local.parent_path());
  WriteFileBytes(local, "a book from before");
  w.StatusBar1->SetPanelText(4, "x");
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_TRUE(fetched_.empty());
  EXPECT_EQ(Opened(), std::vector<std::filesystem::path>{local});
  EXPECT_EQ(Log()[1], QString::fromStdString(Url("book-1")));
  EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
  EXPECT_EQ(Panel(3), QString::fromStdString(local.string()));
  EXPECT_EQ(Panel(4), "x");
  EXPECT_EQ(ReadFileBytes(local), "a book from before");
}

// How the desktop's opening of the book ends decides what the user hears:
// nothing when it opened; without a program for PDF files, where the book
// lies, with its folder opened instead; the opener's failure as an error.
TEST_F(Download, WithoutAPdfProgramTheBoxSaysWhereTheBookLiesAndItsFolderOpens) {
  struct Case {
    const char* name;
    TOpenOutcome outcome;
    bool folderOpened;
    const char* says;  // "" for no box
  };
  const std::vector<Case> cases = {
      {"opened", {TOpenEnd::Opened, {}}, false, ""},
      {"no program", {TOpenEnd::NoProgram, {}}, true, "没有安装打开 PDF 文件的程序"},
      {"failed", {TOpenEnd::Failed, "xdg-open 以退出代码 4 结束"}, false, "无法打开文件"},
  };
  auto& w = Loaded({{"语文", "统编版", "book-1"}});
  const auto local = Local("语文", "统编版");
  std::filesystem::create_directories(local.parent_path());
  WriteFileBytes(local, "a book from before");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    errors_.clear();
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    ASSERT_EQ(Opened(), std::vector<std::filesystem::path>{local});
    EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
    EndOpening(c.outcome);

    const std::vector<std::filesystem::path> folder = {local, local.parent_path()};
    EXPECT_EQ(Opened(), c.folderOpened ? folder : std::vector<std::filesystem::path>{local});
    if (std::string(c.says).empty()) {
      EXPECT_TRUE(Errors().empty());
      continue;
    }
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].second.contains(QString::fromUtf8(c.says))) << Errors()[0].second.toStdString();
    EXPECT_TRUE(Errors()[0].second.contains(QString::fromStdString(local.string())))
        << Errors()[0].second.toStdString();
  }
}

// 9999 bytes is the smallest book; anything less, an error page or a
// transfer cut on every try is a failure that leaves no file behind, and
// says so and why in panel 2.
TEST_F(Download, ShortErrorAndCutRepliesFailAndLeaveNoFile) {
  TestServer cutting(folder_ / "cut-ca.pem");
  // A PDF's first half, of the whole length it announces.
  cutting.Https().Get(R"(/edu_product/esp/assets_document/cut\.pkg/pdf\.pdf)", [](const httplib::Request&,
                                                                                  httplib::Response& res) {
    res.set_content_provider(100000, "application/pdf", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      const std::string half = Pdf(50000);
      sink.write(half.data(), half.size());
      return true;
    });
  });
  cutting.Start();

  struct Case {
    const char* id;
    const char* reason;  // null for a book that arrives
    bool cut = false;
  };
  for (const Case c :
       {Case{"size-9998", "文件太短，不是教科书"}, Case{"size-9999", nullptr},
        Case{"size-1000", "文件太短，不是教科书"}, Case{"missing", "服务器答复 404"}, Case{"cut", "传输中断", true}}) {
    const bool downloaded = c.reason == nullptr;
    SCOPED_TRACE(c.id);
    window_.reset();
    opened_.clear();
    fetched_.clear();
    std::filesystem::remove_all(Folder() / "assets");
    settings_.Window.ResourceHost = c.cut ? cutting.Host() : service_.host;
    settings_.Window.Fetch.ExtraCaBundle = c.cut ? folder_ / "cut-ca.pem" : service_.caBundle;
    auto& w = Loaded({{"书", "版", c.id}});
    const QString hint = Hint();
    const std::string url = PdfUrl(settings_.Window.ResourceHost, c.id);
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);

    const auto local = Local("书", "版");
    EXPECT_EQ(std::filesystem::exists(local), downloaded);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "assets"), {}), downloaded ? 1 : 0)
        << "no partial file either: nothing of these can be continued";
    if (downloaded) {
      EXPECT_EQ(std::filesystem::file_size(local), 9999u);
      EXPECT_EQ(Opened().size(), 1u);
      EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
      EXPECT_EQ(Log(), (QStringList{hint, QString::fromStdString(url), ""}));
    } else {
      EXPECT_TRUE(Opened().empty());
      EXPECT_EQ(Panel(2), QString::fromUtf8("下载失败：") + QString::fromUtf8(c.reason));
      EXPECT_EQ(Panel(3), QString::fromUtf8("下载失败 ") + QString::fromStdString(url));
      EXPECT_EQ(Log(), (QStringList{QString::fromStdString(url), hint, ""}));
      // Nothing stands in for the book: the next click downloads again.
      QTest::mouseClick(w.btnOpen, Qt::LeftButton);
      EXPECT_EQ(fetched_.size(), 2u);
    }
  }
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

TEST_F(Download, SeparatorsInTitleOrEditionStayOutOfThePath) {
  const std::string backslashChar = gbk::ToUtf8("\x81\x5C");  // second byte 0x5C
  auto& w = Loaded({{"a/b:c\\d" + backslashChar, "人教/版", "book-1"}});
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  const auto local = Folder() / "assets" / ("a_b_c_d" + backslashChar + "_人教_版.pdf");
  EXPECT_TRUE(std::filesystem::is_regular_file(local));
  EXPECT_EQ(Opened(), std::vector<std::filesystem::path>{local});
}

// Two books of one title and edition each get a file of their own, named
// apart by their ids; neither is ever opened for the other. A file under a
// book's former name (before the catalogue brought a second book of its
// title and edition) is that book's only when it records the book's
// address: it is then renamed and opened without a download.
TEST_F(Download, TwoBooksWithOneTitleAndEditionEachHaveAFileOfTheirOwn) {
  const auto before = Folder() / "assets" / "同名_人教版.pdf";
  std::filesystem::create_directories(before.parent_path());
  WriteFileBytes(before, "book-2 from before");
  const std::string origin = Url("book-2");
  ASSERT_EQ(::setxattr(before.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
  auto& w = Loaded({{"同名", "人教版", "size-9999"}, {"数学", "人教版", "book-3"}, {"同名", "人教版", "book-2"}});

  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  const auto first = Folder() / "assets" / "同名_人教版[size-999].pdf";
  EXPECT_EQ(fetched_, std::vector<std::string>{Url("size-9999")});
  EXPECT_EQ(std::filesystem::file_size(first), 9999u);
  EXPECT_EQ(ReadFileBytes(before), "book-2 from before") << "another book's file is left alone";

  w.sgBooks->SetRow(3);
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  const auto second = Folder() / "assets" / "同名_人教版[book-2].pdf";
  EXPECT_EQ(fetched_.size(), 1u) << "the book from before needs no download";
  EXPECT_EQ(ReadFileBytes(second), "book-2 from before");
  EXPECT_FALSE(std::filesystem::exists(before));
  EXPECT_EQ(Opened(), (std::vector<std::filesystem::path>{first, second}));
  EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
  EXPECT_EQ(Panel(3), QString::fromStdString(second.string()));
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

// A second click while the first download runs starts a second download
// inside the first; both end with the whole file.
TEST_F(Download, ASecondClickDuringADownloadDownloadsAgainInsideIt) {
  auto& w = Loaded({{"大书", "人教版", "big-20mb"}});
  bool clicked = false;
  beforeFetch_ = [&] {
    if (clicked) return;
    clicked = true;
    QTimer::singleShot(0, w.btnOpen, [&] { QTest::mouseClick(w.btnOpen, Qt::LeftButton); });
  };
  QTest::mouseClick(w.btnOpen, Qt::LeftButton);
  EXPECT_EQ(fetched_.size(), 2u);
  EXPECT_EQ(Opened().size(), 2u);
  const auto local = Local("大书", "人教版");
  EXPECT_EQ(ReadFileBytes(local), ReadFileBytes(service_.www / "edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / "assets"), {}), 1);
}

// The log's hint tells the user to try "/assets/" for a book that will not
// come; the program does it by itself and logs the address that delivered.
TEST_F(Download, ABookFromTheOtherAddressIsLoggedWithThatAddress) {
  const auto moved = service_.Ids("only_alternate_ids");
  const auto htmlInPlace = service_.Ids("html_in_place_ids");
  ASSERT_FALSE(moved.empty());
  ASSERT_FALSE(htmlInPlace.empty());
  auto& w = Loaded({{"甲", "版", moved[0]}, {"乙", "版", htmlInPlace[0]}});
  const QString hint = Hint();
  for (int row : {1, 2}) {
    w.sgBooks->SetRow(row);
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    EXPECT_EQ(Panel(2), QString::fromUtf8("下载完成"));
  }
  auto alternate = [](const std::string& url) { return QString::fromStdString(download::AlternateAddress(url)); };
  EXPECT_EQ(Log(), (QStringList{hint, alternate(Url(htmlInPlace[0])), alternate(Url(moved[0])), ""}));
  for (const char* title : {"甲", "乙"}) {
    const auto local = Local(title, "版");
    EXPECT_EQ(ReadFileBytes(local).substr(0, 5), "%PDF-") << title;
  }
  EXPECT_EQ(Opened().size(), 2u);
}

}  // namespace
