// 打开 without ticks: the current row's book downloaded from the sample
// service unless it is there, its address logged, the book handed to the
// desktop; failures said in panel 2 and logged on top.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>

#include "catalogue/Download.h"
#include "download/BookDownload.h"
#include "files/FileAttributes.h"
#include "platform/FileAttributes.h"
#include "support/BookWindowFixture.h"
#include "support/Gbk.h"
#include "window/WindowTexts.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WindowDownload : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    service_ = UseSampleService();
    settings_.Retry.Delays = {10ms, 20ms, 40ms};
  }

  // Lists `books`, makes row `row` current and counts the window's
  // downloads, noting what the status bar showed as each began.
  TBookWindow& Listed(const std::vector<FixtureBook>& books, int row = 1) {
    settings_.Seams.Download = [this](const download::TBookSource& source, const net::TFetchSettings& fetchSettings,
                                      const download::TRetryPolicy& retry, const net::TFetchHooks& hooks,
                                      const std::function<void(const download::TDownloadProgress&)>& progress) {
      fetched_.push_back(source.Urls.front());
      shownAtStart_.push_back({Panel(2), Panel(3), View().statusRepaints});
      return download::DownloadBook(source, fetchSettings, retry, hooks, progress);
    };
    auto& w = Loaded(books, row);
    EXPECT_EQ(View().rowCount, static_cast<int>(books.size()) + 1);
    hint_ = View().log.front();
    return w;
  }

  std::string Url(const std::string& id) const { return PdfUrl(settings_.ResourceHost, id); }
  std::string Served(const std::string& id) const {
    return ReadFileBytes(service_.www / "edu_product/esp/assets_document" / (id + ".pkg") / "pdf.pdf");
  }
  std::string DefaultPdf() const { return ReadFileBytes(service_.www / "edu_product/esp/default.pdf"); }
  std::vector<std::string> Log(std::vector<std::string> lines) {
    lines.push_back("");
    return lines;
  }

  struct Shown {
    std::string panel2, panel3;
    int repaints;
  };
  SampleService service_;
  std::vector<std::string> fetched_;
  std::vector<Shown> shownAtStart_;
  std::string hint_;
};

TEST_F(WindowDownload, DownloadsTheBookLogsItsAddressAndOpensIt) {
  auto& w = Listed({{"数学一年级上册", "人教版", "book-1"}});
  const int repaints = View().statusRepaints;
  w.btnOpenClick();
  const fs::path local = Local("数学一年级上册", "人教版");
  EXPECT_EQ(fetched_, std::vector<std::string>{Url("book-1")});
  ASSERT_EQ(shownAtStart_.size(), 1u);
  EXPECT_EQ(shownAtStart_[0].panel2, "下载中 ... ");
  EXPECT_EQ(shownAtStart_[0].panel3, window_texts::PathText(local));
  EXPECT_GT(shownAtStart_[0].repaints, repaints) << "both show before the fetch begins";
  EXPECT_TRUE(ReadFileBytes(local) == DefaultPdf());
  EXPECT_EQ(View().opened, std::vector<fs::path>{local});
  EXPECT_EQ(Panel(2), "下载完成");
  EXPECT_EQ(Panel(3), window_texts::PathText(local));
  EXPECT_EQ(Panel(4), "大小 20,800");
  EXPECT_EQ(View().log, Log({hint_, Url("book-1")}));
  EXPECT_TRUE(w.InFolder(1));
}

TEST_F(WindowDownload, AFileAlreadyThereIsOpenedWithoutTheNetwork) {
  auto& w = Listed({{"语文", "统编版", "book-1"}});
  const fs::path local = Local("语文", "统编版");
  fs::create_directories(local.parent_path());
  WriteFileBytes(local, "a book from before");
  View().SetPanelText(4, "x");
  w.btnOpenClick();
  EXPECT_TRUE(fetched_.empty());
  EXPECT_EQ(View().opened, std::vector<fs::path>{local});
  EXPECT_EQ(View().log, Log({hint_, Url("book-1")}));
  EXPECT_EQ(View().PanelHistory(2),
            (std::vector<std::string>{"加载数据中 ...", "加载完成", "下载中 ... ", "下载完成"}));
  EXPECT_EQ(Panel(3), window_texts::PathText(local));
  EXPECT_EQ(Panel(4), "x");
  EXPECT_EQ(ReadFileBytes(local), "a book from before");
}

// How the desktop's opening of the book ends decides what the user hears:
// nothing when it opened; without a program for PDF files, where the book
// lies, with its folder opened instead; the opener's failure as an error.
// An opening that ends after the close tells nothing.
TEST_F(WindowDownload, HowTheOpeningEndsDecidesWhatTheUserHears) {
  struct Case {
    const char* name;
    TOpenOutcome outcome;
    bool folderOpened;
    const char* says;  // "" for no box
    TMessageIcon icon = TMessageIcon::Warning;
    bool closedFirst = false;
  };
  const std::vector<Case> cases = {
      {"opened", {TOpenEnd::Opened, {}}, false, ""},
      {"no program", {TOpenEnd::NoProgram, {}}, true, "没有安装打开 PDF 文件的程序"},
      {"failed", {TOpenEnd::Failed, "xdg-open 以退出代码 4 结束"}, false, "无法打开文件", TMessageIcon::Error},
      {"no program, after the close", {TOpenEnd::NoProgram, {}}, false, "", TMessageIcon::Warning, true},
  };
  const fs::path local = Local("语文", "统编版");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    auto& w = Listed({{"语文", "统编版", "book-1"}});
    fs::create_directories(local.parent_path());
    WriteFileBytes(local, "a book from before");
    w.btnOpenClick();
    ASSERT_EQ(View().opened, std::vector<fs::path>{local});
    EXPECT_EQ(Panel(2), "下载完成");
    if (c.closedFirst) {
      EXPECT_TRUE(w.FormClose());
    }
    View().EndOpening(c.outcome);

    const std::vector<fs::path> folder = {local, local.parent_path()};
    EXPECT_EQ(View().opened, c.folderOpened ? folder : std::vector<fs::path>{local});
    if (std::string(c.says).empty()) {
      EXPECT_TRUE(View().messages.empty());
      continue;
    }
    ASSERT_EQ(View().messages.size(), 1u);
    const auto& [text, icon] = View().messages[0];
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find(window_texts::PathText(local)), std::string::npos) << text;
    EXPECT_EQ(icon, c.icon);
  }
}

// 9999 bytes is the smallest book; anything less or an error page is a
// failure that leaves no file behind and says why in panel 2; nothing
// stands in for the book, so the next click downloads again.
TEST_F(WindowDownload, ShortAndErrorRepliesFailAndLeaveNoFile) {
  struct Case {
    const char* id;
    const char* reason;  // null for a book that arrives
  };
  for (const Case c : {Case{"size-9998", "文件太短，不是教科书"}, Case{"size-9999", nullptr},
                       Case{"size-1000", "文件太短，不是教科书"}, Case{"missing", "服务器答复 404"}}) {
    const bool downloaded = c.reason == nullptr;
    SCOPED_TRACE(c.id);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    fetched_.clear();
    fs::remove_all(Books());
    auto& w = Listed({{"书", "版", c.id}});
    w.btnOpenClick();

    const fs::path local = Local("书", "版");
    EXPECT_EQ(FilesIn(Books()), downloaded ? std::vector<fs::path>{local.filename()} : std::vector<fs::path>{})
        << "no partial file either: nothing of these can be continued";
    if (downloaded) {
      EXPECT_EQ(fs::file_size(local), 9999u);
      EXPECT_EQ(View().opened.size(), 1u);
      EXPECT_EQ(Panel(2), "下载完成");
      EXPECT_EQ(View().log, Log({hint_, Url(c.id)}));
      continue;
    }
    EXPECT_TRUE(View().opened.empty());
    EXPECT_EQ(Panel(2), std::string("下载失败：") + c.reason);
    EXPECT_EQ(Panel(3), "下载失败 " + Url(c.id));
    EXPECT_EQ(View().log, Log({Url(c.id), hint_}));
    EXPECT_FALSE(w.InFolder(1));
    w.btnOpenClick();
    EXPECT_EQ(fetched_.size(), 2u);
  }
}

TEST_F(WindowDownload, TheLogKeepsFailuresOnTopAndDownloadsBelowThem) {
  auto& w = Listed({{"甲", "版", "missing"}, {"乙", "版", "book-2"}, {"丙", "版", "book-3"}});
  for (const int row : {1, 2, 3, 1}) {
    View().currentRow = row;
    w.btnOpenClick();
  }
  EXPECT_EQ(View().log, Log({Url("missing"), Url("missing"), Url("book-3"), Url("book-2"), hint_}));
}

// Lines go in front of the line they are put at; one past the end only
// when the last line holds text. An emptied log is one empty line, so a
// download adds nothing to it and a failure goes on top.
TEST_F(WindowDownload, AnEmptiedLogTakesFailuresOnly) {
  auto& w = Listed({{"甲", "版", "book-1"}, {"乙", "版", "missing"}});
  View().log = {""};
  w.btnOpenClick();
  EXPECT_EQ(View().log, std::vector<std::string>{""}) << "a download adds no line to an empty log";
  EXPECT_EQ(View().opened.size(), 1u);
  View().currentRow = 2;
  w.btnOpenClick();
  EXPECT_EQ(View().log, Log({Url("missing")}));
}

TEST_F(WindowDownload, SeparatorsInTitleOrEditionStayOutOfThePath) {
  const std::string backslashChar = gbk::ToUtf8("\x81\x5C");  // second byte 0x5C
  auto& w = Listed({{"a/b:c\\d" + backslashChar, "人教/版", "book-1"}});
  w.btnOpenClick();
  const fs::path local = Books() / platform::PathOfName("a_b_c_d" + backslashChar + "_人教_版.pdf");
  EXPECT_TRUE(fs::is_regular_file(local));
  EXPECT_EQ(View().opened, std::vector<fs::path>{local});
  EXPECT_EQ(FilesIn(Books()), std::vector<fs::path>{local.filename()});
}

// Two books of one title and edition each get a file of their own, named
// apart by their ids; neither is ever opened for the other. A file under a
// book's former name (before the catalogue brought a second book of its
// title and edition) is that book's only when it records the book's
// address: it is then renamed and opened without a download.
TEST_F(WindowDownload, TwoBooksWithOneTitleAndEditionEachHaveAFileOfTheirOwn) {
  const fs::path before = Local("同名", "人教版");
  fs::create_directories(before.parent_path());
  // A whole book, as a download of it would have left it.
  const std::string fromBefore = "%PDF-1.4\n% book-2 from before\n" + std::string(10000, '%') + "\n%%EOF\n";
  WriteFileBytes(before, fromBefore);
  {
    platform::TFile file = platform::TFile::Open(before, platform::TOpen::AppendExisting);
    ASSERT_TRUE(platform::SetFileAttribute(file, OriginAttribute, Url("book-2")));
  }
  auto& w = Listed({{"同名", "人教版", "size-9999"}, {"数学", "人教版", "book-3"}, {"同名", "人教版", "book-2"}});

  w.btnOpenClick();
  const fs::path first = Books() / platform::PathOfName("同名_人教版[size-999].pdf");
  EXPECT_EQ(fetched_, std::vector<std::string>{Url("size-9999")});
  EXPECT_EQ(fs::file_size(first), 9999u);
  EXPECT_TRUE(ReadFileBytes(before) == fromBefore) << "another book's file is left alone";

  View().currentRow = 3;
  w.btnOpenClick();
  const fs::path second = Books() / platform::PathOfName("同名_人教版[book-2].pdf");
  EXPECT_EQ(fetched_.size(), 1u) << "the book from before needs no download";
  EXPECT_TRUE(ReadFileBytes(second) == fromBefore);
  EXPECT_FALSE(fs::exists(before));
  EXPECT_EQ(View().opened, (std::vector<fs::path>{first, second}));
  EXPECT_EQ(Panel(2), "下载完成");
  EXPECT_EQ(Panel(3), window_texts::PathText(second));
  EXPECT_TRUE(w.InFolder(1));
  EXPECT_FALSE(w.InFolder(2));
  EXPECT_TRUE(w.InFolder(3));
}

// A service that cannot be reached says so in panel 2 within ten seconds
// of the click, with the program's own waits between tries; the log keeps
// the address alone, for copying.
TEST_F(WindowDownload, AFailureSaysWhyInPanelTwoWithinTenSeconds) {
  settings_.ResourceHost = "127.0.0.1:1";
  settings_.Retry = {};
  auto& w = Listed({{"甲", "版", "book-1"}});
  const auto clicked = std::chrono::steady_clock::now();
  w.btnOpenClick();
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, 10s);
  EXPECT_EQ(Panel(2), "下载失败：无法连接服务器");
  EXPECT_EQ(Panel(3), "下载失败 " + Url("book-1"));
  EXPECT_EQ(View().log, Log({Url("book-1"), hint_}));
  EXPECT_TRUE(View().opened.empty());
  EXPECT_TRUE(View().messages.empty());
}

TEST_F(WindowDownload, ARowWithoutABookDoesNothing) {
  auto& w = Listed({{"甲", "版", "book-1"}, {"乙", "版", "book-2"}});
  for (const int row : {0, 3, 40}) {
    SCOPED_TRACE(row);
    View().currentRow = row;
    const std::size_t panelTexts = View().panelTexts.size();
    w.btnOpenClick();
    EXPECT_EQ(View().panelTexts.size(), panelTexts);
  }
  EXPECT_TRUE(fetched_.empty());
  EXPECT_TRUE(View().opened.empty());
  EXPECT_EQ(Panel(2), "加载完成");
}

// A second click while the first download runs starts a second download
// inside the first; both end with the whole file and open it. The click
// comes once the first has reported bytes, which it wrote to the book's
// partial file, so the second finds that file taken and works aside.
TEST_F(WindowDownload, ASecondClickDuringADownloadDownloadsAgainInsideIt) {
  auto& w = Listed({{"大书", "人教版", "big-20mb"}});
  View().waiter.At([&] { return fetched_.size() == 1 && Panel(2).ends_with("%"); }, [&] { w.btnOpenClick(); });
  w.btnOpenClick();
  EXPECT_TRUE(View().waiter.ScriptDone());
  const fs::path local = Local("大书", "人教版");
  EXPECT_EQ(fetched_, (std::vector<std::string>{Url("big-20mb"), Url("big-20mb")}));
  EXPECT_EQ(View().opened, (std::vector<fs::path>{local, local}));
  EXPECT_TRUE(ReadFileBytes(local) == Served("big-20mb"));
  EXPECT_EQ(FilesIn(Books()), std::vector<fs::path>{local.filename()});
  EXPECT_EQ(View().log, Log({hint_, Url("big-20mb"), Url("big-20mb")}));
  EXPECT_EQ(Panel(2), "下载完成");
}

// A close inside the download's wait ends the command there, however the
// download itself then ends (a transfer may finish as the close comes):
// nothing is logged, opened or said after it.
TEST_F(WindowDownload, ACloseDuringTheDownloadEndsTheCommandHoweverTheDownloadEnds) {
  struct Case {
    const char* name;
    download::TDownloadEnd end;
  };
  for (const Case c : {Case{"done", download::TDownloadEnd::Done}, Case{"failed", download::TDownloadEnd::Failed},
                       Case{"a file error", download::TDownloadEnd::FileError},
                       Case{"cancelled", download::TDownloadEnd::Cancelled}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    fs::remove_all(Books());
    settings_.Seams.Download = [&](const download::TBookSource& source, const net::TFetchSettings&,
                                   const download::TRetryPolicy&, const net::TFetchHooks& hooks,
                                   const std::function<void(const download::TDownloadProgress&)>&) {
      bool arrived = false;
      hooks.Waiter->Post([&arrived] { arrived = true; });
      hooks.Waiter->WaitUntil([&] { return arrived; });
      if (c.end == download::TDownloadEnd::Done) WriteFileBytes(source.Book, "%PDF- whole");
      download::TDownloadOutcome outcome{c.end, source.Urls.front(), G("服务器答复 404"), {}, 0};
      if (c.end == download::TDownloadEnd::FileError)
        outcome.Error = std::make_exception_ptr(std::runtime_error("无法写入文件"));
      return outcome;
    };
    auto& w = Loaded({{"甲", "版", "book-1"}});
    bool closed = false;
    View().waiter.At([] { return true; }, [&] { closed = w.FormClose(); });
    const std::vector<std::string> log = View().log;
    w.btnOpenClick();
    EXPECT_TRUE(closed);
    EXPECT_EQ(View().log, log);
    EXPECT_TRUE(View().opened.empty());
    EXPECT_TRUE(View().messages.empty());
    EXPECT_EQ(Panel(2), "下载中 ... ");
  }
}

// The log's hint tells the user to try "/assets/" for a book that will not
// come; the program does it by itself and logs the address that delivered.
TEST_F(WindowDownload, ABookFromTheOtherAddressIsLoggedWithThatAddress) {
  const auto moved = service_.Ids("only_alternate_ids");
  const auto htmlInPlace = service_.Ids("html_in_place_ids");
  ASSERT_FALSE(moved.empty());
  ASSERT_FALSE(htmlInPlace.empty());
  auto& w = Listed({{"甲", "版", moved[0]}, {"乙", "版", htmlInPlace[0]}});
  for (const int row : {1, 2}) {
    View().currentRow = row;
    w.btnOpenClick();
    EXPECT_EQ(Panel(2), "下载完成");
  }
  EXPECT_EQ(View().log,
            Log({hint_, download::AlternateAddress(Url(htmlInPlace[0])), download::AlternateAddress(Url(moved[0]))}));
  for (const char* title : {"甲", "乙"}) EXPECT_EQ(ReadFileBytes(Local(title, "版")).substr(0, 5), "%PDF-") << title;
  EXPECT_EQ(View().opened.size(), 2u);
}

// Every block of a reply of known length renews panel 2's percentage: a
// 20 MB book comes in hundreds of blocks, each under a hundredth of it.
TEST_F(WindowDownload, PanelTwoShowsHowFarTheDownloadIs) {
  auto& w = Listed({{"大书", "人教版", "big-20mb"}});
  const std::size_t before = View().PanelHistory(2).size();
  w.btnOpenClick();
  const std::vector<std::string> history = View().PanelHistory(2);
  const std::vector<std::string> texts(history.begin() + static_cast<std::ptrdiff_t>(before), history.end());
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "下载中 ... ");
  EXPECT_EQ(texts.back(), "下载完成");
  const std::regex percent("^下载中 \\.\\.\\. ([0-9]+)%$");
  int last = 0;
  int between = 0;
  for (std::size_t i = 1; i + 1 < texts.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(texts[i], match, percent)) << texts[i];
    const int p = std::stoi(match[1]);
    EXPECT_GE(p, last) << "never back";
    last = p;
    if (p > 0 && p < 100) ++between;
  }
  EXPECT_GE(between, 90) << "every percentage on the way";
  EXPECT_EQ(last, 100);
}

}  // namespace
