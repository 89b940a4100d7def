// The window's start: its first state, the start-up load from books.xl or
// from the service, and what the user may do while the import runs.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Import.h"
#include "support/BookWindowFixture.h"
#include "support/FakeWindowService.h"
#include "support/Gbk.h"

namespace {

namespace fs = std::filesystem;

using WindowStart = BookWindowFixture;

TEST_F(WindowStart, BeforeTheTimerTheListHasItsHeaderAndNoBook) {
  auto& w = Window();
  EXPECT_EQ(View().Cell(0, 0), G("序号"));
  EXPECT_EQ(View().Cell(1, 0), G("标题"));
  EXPECT_EQ(View().Cell(2, 0), G("版本"));
  EXPECT_EQ(View().Cell(3, 0), "");
  EXPECT_TRUE(View().timerRunning);
  EXPECT_EQ(w.CurPage(), 0);
  // Every command works and finds no book.
  w.btnPreviewClick();
  w.btnNextClick(1);
  w.btnOpenClick();
  EXPECT_TRUE(View().panelTexts.empty());
  EXPECT_EQ(w.CurPage(), 0);
  w.cbxNDClick();
  EXPECT_EQ(View().rowCount, 1);
  EXPECT_EQ(Panel(1), "当前 0");
}

// The cache lists every record up to the first empty title, as it was
// saved, once the timer has fired.
TEST_F(WindowStart, ListsTheCachedBooksWhenTheTimerFires) {
  struct Case {
    const char* name;
    int books;
  };
  for (const Case c : {Case{"empty file", 0}, Case{"five books", 5}, Case{"a full table", 3000}}) {
    SCOPED_TRACE(c.name);
    WriteBooksFile(Folder() / "books.xl", NumberedBooks(c.books));
    auto& w = Restarted();
    EXPECT_FALSE(View().timerRunning) << "the load runs once";
    EXPECT_EQ(View().PanelHistory(2), (std::vector<std::string>{"加载数据中 ...", "加载完成"}));
    EXPECT_GE(View().statusRepaints, 1) << "the activity shows before the list is filled";
    EXPECT_EQ(View().rowCount, c.books + 1);
    EXPECT_EQ(Panel(1), "总数 " + std::to_string(c.books));
    if (c.books > 0) {
      EXPECT_EQ(View().Cell(1, c.books), G("课本 " + std::to_string(c.books)));
      EXPECT_EQ(View().Cell(IndexColumn, c.books), std::to_string(c.books));
      EXPECT_EQ(w.RecordOfRow(c.books), c.books);
    }
    EXPECT_FALSE(w.RecordOfRow(c.books + 1)) << "no book behind the last row";
  }
}

// Without books.xl the catalogue comes from the service; only a whole one
// is saved at the close, and the next start loads it.
TEST_F(WindowStart, AFirstStartImportsTheCatalogueAndTheCloseSavesIt) {
  FakeWindowService service;
  service.ServeCatalogue(
      {PartFile({{"a", "语文一年级上册"}, {"b", "数学一年级上册"}}), PartFile({{"c", "英语三年级上册"}})});
  settings_.CatalogueHost = service.Host();
  settings_.Seams.Fetch = service.Fetch();
  auto& w = Started();
  EXPECT_EQ(View().PanelHistory(2),
            (std::vector<std::string>{"读取数据中 ...", "读取数据中 ...1/2", "读取数据中 ...2/2", "读取完成"}));
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_EQ(View().rowCount, 4);
  EXPECT_EQ(View().Cell(1, 3), G("英语三年级上册"));
  EXPECT_TRUE(Panel(4).starts_with("大小 ")) << Panel(4);
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
  EXPECT_TRUE(fs::exists(Folder() / VersionFileName));

  service.requested.clear();
  Restarted();
  EXPECT_TRUE(service.requested.empty()) << "a start with books.xl never asks the service";
  EXPECT_EQ(Panel(1), "总数 3");
}

// A failed import leaves the 3000 empty rows and saves nothing, so the next
// start imports again; the books read before the fault stay listed.
TEST_F(WindowStart, AFailedImportListsWhatItReadAndSavesNothing) {
  FakeWindowService service;
  service.ServeCatalogue(
      {PartFile({{"a", "语文一年级上册"}, {"b", "数学一年级上册"}}), "<html>Service Unavailable</html>"});
  settings_.CatalogueHost = service.Host();
  settings_.Seams.Fetch = service.Fetch();
  auto& w = Started();
  EXPECT_EQ(Panel(2), "读取数据中 ...2/2");
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(View().rowCount, 3000);
  EXPECT_EQ(View().Cell(1, 2), G("数学一年级上册"));
  EXPECT_TRUE(w.FormClose());
  EXPECT_FALSE(fs::exists(Folder() / BooksFileName));

  service.Serve(service.Url("/p2.json"), PartFile({{"c", "英语三年级上册"}}));
  Restarted();
  EXPECT_EQ(Panel(1), "总数 3");
}

TEST_F(WindowStart, AnUnreachableServiceSaysSoAndListsNothing) {
  auto& w = Started();
  EXPECT_EQ(Panel(2), "读取版本数据失败");
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(View().rowCount, 3000);
  EXPECT_TRUE(w.FormClose());
  EXPECT_FALSE(fs::exists(Folder() / BooksFileName));
}

// A pick during the import lists the books stored so far; the import then
// writes no row of its own, and its end runs the pick again over the whole
// catalogue.
TEST_F(WindowStart, AFilterDuringTheImportListsTheBooksSoFarAndRunsAgainAtItsEnd) {
  FakeWindowService service;
  service.ServeCatalogue(
      {PartFile({{"a", "语文一年级上册"}, {"b", "数学一年级上册"}}), PartFile({{"c", "语文二年级上册"}})});
  settings_.CatalogueHost = service.Host();
  settings_.Seams.Fetch = service.Fetch();
  auto& w = Window();
  std::string during;
  int rowsDuring = 0;
  View().waiter.At([&] { return Panel(2) == "读取数据中 ...2/2"; },
                   [&] {
                     View().picks.Subject = 1;  // 语文
                     w.cbxNDClick();
                     during = Panel(1);
                     rowsDuring = View().rowCount;
                   });
  w.Timer1Timer();
  EXPECT_TRUE(View().waiter.ScriptDone());
  EXPECT_EQ(during, "当前 1");
  EXPECT_EQ(rowsDuring, 2);
  EXPECT_EQ(Panel(2), "读取完成");
  EXPECT_EQ(Panel(1), "当前 2");
  EXPECT_EQ(View().rowCount, 3);
  EXPECT_EQ(View().Cell(1, 2), G("语文二年级上册"));
  EXPECT_EQ(w.RecordOfRow(2), 3);
}

// A close while a part file is on its way ends the import at once, and
// half a catalogue is never saved.
TEST_F(WindowStart, ACloseDuringTheImportEndsItAndSavesNothing) {
  FakeWindowService service;
  service.ServeCatalogue({PartFile({{"a", "语文一年级上册"}}), PartFile({{"c", "语文二年级上册"}})});
  service.Hold(service.Url("/p2.json"));
  settings_.CatalogueHost = service.Host();
  settings_.Seams.Fetch = service.Fetch();
  auto& w = Window();
  bool closed = false;
  View().waiter.At([&] { return Panel(2) == "读取数据中 ...2/2"; }, [&] { closed = w.FormClose(); });
  w.Timer1Timer();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(w.Closing());
  EXPECT_EQ(Panel(2), "读取数据中 ...2/2");
  EXPECT_FALSE(fs::exists(Folder() / BooksFileName)) << "half a catalogue is never saved";
}

}  // namespace
