// The window's cache beside another program's: a refresh the companion
// saved while the window was open is not undone by the window's close, and
// the window takes it up when it comes to the front again.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
#include "support/BookWindowFixture.h"
#include "support/FakeWindowService.h"
#include "support/Gbk.h"

namespace {

namespace fs = std::filesystem;

class WindowCache : public BookWindowFixture {
 protected:
  // What the companion's `refresh` leaves: a newer term's catalogue, with
  // its version file, saved under the cache's lock.
  void CompanionSaves(const std::vector<FixtureBook>& books, const std::string& version) {
    SaveCatalogue(*BooksTable(books), version, settings_.Places);
  }
  std::string SavedFirstTitle() {
    TBookTable saved;
    LoadBooks(saved, Folder() / BooksFileName);
    return std::string(saved[1].Title.View());
  }
  std::optional<std::string> SavedVersion() { return LoadVersionFile(Folder()); }

  const std::vector<FixtureBook> kTerm1 = {{"语文一年级上册", "统编版", "t1-a"}, {"数学一年级上册", "人教版", "t1-b"}};
  const std::vector<FixtureBook> kTerm2 = {{"语文一年级下册", "统编版", "t2-a"},
                                           {"数学一年级下册", "人教版", "t2-b"},
                                           {"英语一年级下册", "外研社版", "t2-c"}};
};

TEST_F(WindowCache, TheCloseLeavesANewerCatalogueAnotherProgramSaved) {
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  auto& w = Started();
  CompanionSaves(kTerm2, "term 2");
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedFirstTitle(), G("语文一年级下册")) << "the companion's catalogue stays";
  EXPECT_EQ(SavedVersion(), "term 2");
}

// Another program's save of the same catalogue is still another save: the
// close leaves it; a cache as the window found it, the close writes again.
TEST_F(WindowCache, ASaveMeanwhileIsLeftAloneAndACacheAsFoundIsWrittenAgain) {
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  auto& w = Started();
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  // Written a second later, however fast this machine writes: a file's
  // clock has coarse ticks.
  const fs::path cache = Folder() / BooksFileName;
  const auto written = fs::last_write_time(cache) + std::chrono::seconds(1);
  fs::last_write_time(cache, written);
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(fs::last_write_time(cache), written);

  auto& again = Restarted();
  EXPECT_TRUE(again.FormClose());
  EXPECT_NE(fs::last_write_time(cache), written) << "the cache it loaded, the window writes again";
  EXPECT_EQ(SavedVersion(), "term 1");
}

// The window's own refresh since is newer than what the other program
// saved before it: the close saves the window's.
TEST_F(WindowCache, AWindowThatRefreshedSinceSavesItsOwn) {
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  FakeWindowService service;
  service.ServeCatalogue({PartFile({{"t3-a", "语文二年级上册"}})});
  settings_.CatalogueHost = service.Host();
  settings_.Seams.Fetch = service.Fetch();
  auto& w = Started();
  CompanionSaves(kTerm2, "term 2");
  w.RefreshCatalogue();
  ASSERT_EQ(Panel(2), "书目已更新");
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedFirstTitle(), G("语文二年级上册"));
}

TEST_F(WindowCache, TheWindowTakesUpANewerCatalogueWhenItComesToTheFront) {
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  auto& w = Started();
  w.ToggleTick(2);  // 数学一年级上册, which the new term lacks
  View().statusRepaints = 0;
  w.WindowActivated();
  EXPECT_EQ(View().rowCount, 3) << "nothing new: nothing changes";

  CompanionSaves(kTerm2, "term 2");
  w.WindowActivated();
  EXPECT_EQ(View().rowCount, 4);
  EXPECT_EQ(View().Cell(1, 3), G("英语一年级下册"));
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_EQ(Panel(2), "书目已更新");
  EXPECT_EQ(w.Ticks().Count(), 0u) << "a tick of a book the new catalogue lacks goes";
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedVersion(), "term 2");
}

// Not while a command waits below: the table it works from stays.
TEST_F(WindowCache, NotWhileACommandWaits) {
  SaveCatalogue(*BooksTable(kTerm1), std::string("term 1"), settings_.Places);
  settings_.Seams.Download = [](const download::TBookSource& source, const net::TFetchSettings&,
                                const download::TRetryPolicy&, const net::TFetchHooks& hooks,
                                const std::function<void(const download::TDownloadProgress&)>&) {
    bool over = false;
    hooks.Waiter->Post([&over] { over = true; });
    hooks.Waiter->WaitUntil([&over] { return over; });
    return download::TDownloadOutcome{download::TDownloadEnd::Failed, source.Urls.front(), {}, {}, 0};
  };
  auto& w = Started();
  int rowsDuring = 0;
  View().waiter.At([] { return true; },
                   [&] {
                     CompanionSaves(kTerm2, "term 2");
                     w.WindowActivated();
                     rowsDuring = View().rowCount;
                   });
  w.btnOpenClick();
  EXPECT_EQ(rowsDuring, 3);
  w.WindowActivated();
  EXPECT_EQ(View().rowCount, 4) << "once the download is over";
}

}  // namespace
