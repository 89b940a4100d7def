// Commands inside the waits of other commands, as a user's keys and clicks
// come in while a transfer runs: F5 with a new catalogue, a filter and a
// close, each inside a download, a preview's image fetch and the start-up
// import. The outer command finishes on what it copied before its wait and
// finds the window as the inner one left it.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Download.h"
#include "catalogue/Import.h"
#include "support/BookWindowFixture.h"
#include "support/FakeWindowService.h"
#include "support/Gbk.h"

namespace {

namespace fs = std::filesystem;

enum class Outer { Download, Preview, Import };
enum class Inner { Refresh, Filter, Close };

const char* Name(Outer o) {
  switch (o) {
    case Outer::Download: return "a download";
    case Outer::Preview: return "a preview";
    case Outer::Import: return "the import";
  }
  return "";
}
const char* Name(Inner i) {
  switch (i) {
    case Inner::Refresh: return "F5 with a new catalogue";
    case Inner::Filter: return "a filter";
    case Inner::Close: return "a close";
  }
  return "";
}

// The old term in books.xl (or, for the import, on the service), the new
// term on the service for F5, the old books' pages, and books from the
// sample service.
class NestedCommands : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    service_ = UseSampleService();
    settings_.CatalogueHost = catalogue_.Host();
    settings_.Seams.Fetch = catalogue_.Fetch();
    for (int k = 1; k <= 3; ++k) catalogue_.Serve(OldPage(k), "page 1 of old book " + std::to_string(k));
  }

  static std::string OldPage(int book) { return "https://pages.test/old-" + std::to_string(book) + "/1.jpg"; }

  // Makes the window ready for `outer` and runs it, `inner` inside its
  // first wait.
  void Run(Outer outer, Inner inner) {
    View().htmlEngine = outer != Outer::Preview;
    if (outer == Outer::Import) {
      catalogue_.ServeCatalogue({PartFile({{"old-1", kOld[0]}, {"old-2", kOld[1]}}), PartFile({{"old-3", kOld[2]}})});
    } else {
      WriteBooksFile(Folder() / BooksFileName, {{kOld[0], "人教版", "old-1", "https://pages.test/old-1/"},
                                                {kOld[1], "人教版", "old-2", "https://pages.test/old-2/"},
                                                {kOld[2], "人教版", "old-3", "https://pages.test/old-3/"}});
      Started();
      NewTermOnTheService();
      View().currentRow = 2;
    }
    TBookWindow& w = Window();
    View().waiter.At(
        [this, outer] {
          // The import's second part: a filter then lists what it read.
          return outer != Outer::Import || catalogue_.Asked(catalogue_.Url("/p2.json"));
        },
        [this, inner, &w] {
          switch (inner) {
            case Inner::Refresh: w.RefreshCatalogue(); break;
            case Inner::Filter:
              View().picks.Subject = 2;  // 数学
              w.cbxNDClick();
              break;
            case Inner::Close: closed_ = w.FormClose(); break;
          }
          innerPanel2_ = Panel(2);
        });
    switch (outer) {
      case Outer::Download: w.btnOpenClick(); break;
      case Outer::Preview:
        w.btnPreviewClick();
        View().waiter.RunPosted();
        break;
      case Outer::Import: w.Timer1Timer(); break;
    }
    EXPECT_TRUE(View().waiter.ScriptDone()) << "the inner command ran inside a wait";
  }

  void NewTermOnTheService() {
    catalogue_.ServeCatalogue({PartFile({{"new-1", kNew[0]}, {"new-2", kNew[1]}}), PartFile({{"new-3", kNew[2]}})});
  }

  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int row = 1; row < View().rowCount; ++row) titles.push_back(gbk::ToUtf8(View().Cell(1, row)));
    return titles;
  }

  const std::vector<std::string> kOld = {"语文一年级下册", "数学一年级下册", "数学二年级下册"};
  const std::vector<std::string> kNew = {"数学三年级上册", "语文三年级上册", "英语三年级上册"};
  SampleService service_;
  FakeWindowService catalogue_;
  bool closed_ = false;
  std::string innerPanel2_;
};

TEST_F(NestedCommands, EachCommandInsideEachWait) {
  struct Case {
    Outer outer;
    Inner inner;
    std::vector<std::string> titles;  // listed at the end
  };
  const std::vector<Case> cases = {
      {Outer::Download, Inner::Refresh, kNew},
      {Outer::Download, Inner::Filter, {kOld[1], kOld[2]}},
      {Outer::Download, Inner::Close, kOld},
      {Outer::Preview, Inner::Refresh, kNew},
      {Outer::Preview, Inner::Filter, {kOld[1], kOld[2]}},
      {Outer::Preview, Inner::Close, kOld},
      {Outer::Import, Inner::Refresh, kOld},
      {Outer::Import, Inner::Filter, {kOld[1], kOld[2]}},
      {Outer::Import, Inner::Close, {kOld[0], kOld[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.inner)) + " inside " + Name(c.outer));
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    catalogue_.requested.clear();
    closed_ = false;
    Run(c.outer, c.inner);
    auto& w = Window();
    const bool closing = c.inner == Inner::Close;
    EXPECT_EQ(w.Closing(), closing);
    EXPECT_EQ(closed_, closing);
    EXPECT_TRUE(View().messages.empty()) << View().messages.front().first;
    if (c.outer == Outer::Import && c.inner == Inner::Close) {
      EXPECT_EQ(View().rowCount, 3000) << "the import ended where it was";
    } else {
      EXPECT_EQ(Titles(), c.titles);
    }

    const fs::path oldBook = Local(kOld[1], "人教版");
    switch (c.outer) {
      case Outer::Download:
        if (closing) {
          EXPECT_TRUE(View().opened.empty());
          EXPECT_EQ(View().log.size(), 2u) << "nothing logged";
          EXPECT_NE(Panel(2), "下载完成");
        } else {
          // The book the row showed when 打开 was clicked, whatever the row
          // shows now.
          EXPECT_EQ(View().opened, std::vector<fs::path>{oldBook});
          EXPECT_EQ(View().log[1], PdfUrl(service_.host, "old-2"));
          EXPECT_EQ(Panel(2), "下载完成");
          EXPECT_EQ(fs::file_size(oldBook), 20800u);
        }
        break;
      case Outer::Preview:
        EXPECT_EQ(catalogue_.Asked(OldPage(2)), true);
        EXPECT_EQ(View().images,
                  closing ? std::vector<std::string>{} : std::vector<std::string>{"page 1 of old book 2"});
        EXPECT_EQ(Panel(2), c.inner == Inner::Refresh ? "书目已更新" : kOld[1]);
        break;
      case Outer::Import:
        if (c.inner == Inner::Refresh) {
          EXPECT_EQ(innerPanel2_, "书目正在读取，请稍候");
        }
        EXPECT_EQ(catalogue_.requested.size(), 3u) << "one import, nothing more";
        EXPECT_EQ(Panel(2), closing ? "读取数据中 ...2/2" : "读取完成");
        break;
    }

    // The close saves the catalogue the window had: the old one when it
    // came inside the outer command, the refreshed one after F5.
    if (!closing) {
      EXPECT_TRUE(w.FormClose());
    }
    const bool saved = !(c.outer == Outer::Import && closing);
    ASSERT_EQ(fs::exists(Folder() / BooksFileName), saved);
    if (!saved) continue;
    TBookTable kept;
    LoadBooks(kept, Folder() / BooksFileName);
    const bool refreshed = c.inner == Inner::Refresh && c.outer != Outer::Import;
    EXPECT_EQ(gbk::ToUtf8(kept[1].Title.View()), refreshed ? kNew[0] : kOld[0]);
    EXPECT_EQ(gbk::ToUtf8(kept[3].Title.View()), refreshed ? kNew[2] : kOld[2]);
  }
}

}  // namespace
