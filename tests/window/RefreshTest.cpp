// F5: the service's catalogue again when it has a new one. The old list
// serves while the new one comes, and whatever the user does meanwhile (a
// pick, a close, a download) finds a consistent window.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Download.h"
#include "catalogue/Import.h"
#include "support/BookWindowFixture.h"
#include "support/FakeWindowService.h"
#include "support/Gbk.h"

namespace {

namespace fs = std::filesystem;

// A window over a books.xl of the old term, kept with its version file,
// and a service that has published a new term in two part files.
class WindowRefresh : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    settings_.CatalogueHost = service_.Host();
    settings_.Seams.Fetch = service_.Fetch();
    service_.ServeCatalogue({R"([{"id":"a","title":"语文一年级上册","tag_list":[{"tag_name":"统编版"}]},)"
                             R"({"id":"b","title":"数学一年级上册","tag_list":[{"tag_name":"人教版"}]}])",
                             R"([{"id":"c","title":"语文二年级上册","tag_list":[{"tag_name":"统编版"}]}])"});
    newVersion_ = Served(VersionUrl());
  }

  // The old term's three books in books.xl, with `version` beside it.
  void OldTerm(const std::optional<std::string>& version) {
    auto table = std::make_unique<TBookTable>();
    for (std::size_t i = 0; i < kOldTitles.size(); ++i) {
      TBookInfo& book = (*table)[static_cast<int>(i) + 1];
      book.Id.Assign("old-" + std::to_string(i + 1));
      book.Title.Assign(kOldTitles[i]);
      book.Edition.Assign(G("人教版"));
    }
    table->BookCount = static_cast<int>(kOldTitles.size());
    SaveCatalogue(*table, version, settings_.Places);
  }

  std::string VersionUrl() const { return VersionFileUrl(service_.Host()); }
  std::string Served(const std::string& url) {
    std::optional<std::string> body;
    net::TBlockingWaiter waiter;
    net::TFetchHooks hooks;
    hooks.Waiter = &waiter;
    body = service_.Fetch()(url, 0, {}, hooks);
    service_.requested.clear();
    return body.value_or("");
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int row = 1; row < View().rowCount; ++row) titles.push_back(View().Cell(1, row));
    return titles;
  }
  std::vector<std::string> SavedTitles() {
    TBookTable saved;
    LoadBooks(saved, Folder() / BooksFileName);
    std::vector<std::string> titles;
    for (int n = 1; !saved[n].Title.Empty(); ++n) titles.emplace_back(saved[n].Title.View());
    return titles;
  }
  std::string SavedVersion() { return ReadFileBytes(Folder() / VersionFileName); }

  const std::vector<std::string> kOldTitles = {G("语文一年级下册"), G("数学一年级下册"), G("英语三年级下册")};
  const std::vector<std::string> kNewTitles = {G("语文一年级上册"), G("数学一年级上册"), G("语文二年级上册")};
  const std::string oldVersion_ = R"({"version":1,"urls":"https://old.invalid/p.json"})";
  std::string newVersion_;
  FakeWindowService service_;
};

TEST_F(WindowRefresh, TheSameVersionFetchesOnlyTheVersionFileAndChangesNothing) {
  OldTerm(oldVersion_);
  service_.Serve(VersionUrl(), oldVersion_);
  const auto written = fs::last_write_time(Folder() / BooksFileName);
  auto& w = Started();
  w.RefreshCatalogue();
  EXPECT_EQ(service_.requested, std::vector<std::string>{VersionUrl()});
  EXPECT_EQ(View().PanelHistory(2),
            (std::vector<std::string>{"加载数据中 ...", "加载完成", "检查书目更新 ...", "书目已是最新"}));
  EXPECT_EQ(Titles(), kOldTitles);
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_EQ(fs::last_write_time(Folder() / BooksFileName), written) << "nothing written";
}

// A pick made while the new catalogue comes filters the old books, and is
// applied to the new ones when they replace them. books.xl and its version
// file follow at the close.
TEST_F(WindowRefresh, ANewCatalogueReplacesTheOldOneFilteredByThePickAndIsSavedAtTheClose) {
  OldTerm(oldVersion_);
  auto& w = Started();
  std::vector<std::string> during;
  View().waiter.At([&] { return Panel(2) == "读取数据中 ...2/2"; },
                   [&] {
                     View().picks.Subject = 1;  // 语文
                     w.cbxNDClick();
                     during = Titles();
                   });
  w.RefreshCatalogue();
  EXPECT_TRUE(View().waiter.ScriptDone());
  EXPECT_EQ(during, std::vector<std::string>{kOldTitles[0]}) << "the old list, filtered";
  EXPECT_EQ(Panel(2), "书目已更新");
  EXPECT_EQ(Titles(), (std::vector<std::string>{kNewTitles[0], kNewTitles[2]}));
  EXPECT_EQ(Panel(1), "当前 2");
  EXPECT_EQ(View().Cell(IndexColumn, 2), "3");
  EXPECT_EQ(w.RecordOfRow(2), 3);
  EXPECT_EQ(w.Books().BookCount, 3);
  EXPECT_EQ(SavedTitles(), kOldTitles) << "books.xl is written at the close";
  EXPECT_EQ(SavedVersion(), oldVersion_);

  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedTitles(), kNewTitles) << "the old term's books are gone";
  EXPECT_EQ(SavedVersion(), newVersion_);
}

TEST_F(WindowRefresh, AFailedRefreshSaysWhyAndChangesNothing) {
  OldTerm(oldVersion_);
  service_.Serve(service_.Url("/p2.json"), "<html><body>502 Bad Gateway</body></html>");
  auto& w = Started();
  w.RefreshCatalogue();
  EXPECT_EQ(Panel(2), "更新失败：书目文件 2/2 读取失败");
  EXPECT_EQ(Titles(), kOldTitles);
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedTitles(), kOldTitles);
  EXPECT_EQ(SavedVersion(), oldVersion_);
}

// A close does not wait for the refresh: it saves the catalogue in use,
// with its own version, and the refresh ends with it.
TEST_F(WindowRefresh, ACloseDuringTheRefreshKeepsTheOldCatalogue) {
  OldTerm(oldVersion_);
  service_.Hold(service_.Url("/p2.json"));
  auto& w = Started();
  bool closed = false;
  View().waiter.At([&] { return service_.Asked(service_.Url("/p2.json")); }, [&] { closed = w.FormClose(); });
  w.RefreshCatalogue();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(w.Closing());
  EXPECT_EQ(Titles(), kOldTitles);
  EXPECT_EQ(w.Books().BookCount, 3);
  EXPECT_EQ(SavedTitles(), kOldTitles);
  EXPECT_EQ(SavedVersion(), oldVersion_);
  EXPECT_NE(Panel(2), "书目已更新");
}

// Ticks belong to books: those the new catalogue still has stay, on the
// rows their books have now; the rest go.
TEST_F(WindowRefresh, TicksOfBooksTheNewCatalogueKeepsStay) {
  OldTerm(oldVersion_);
  service_.ServeCatalogue({R"([{"id":"c","title":"语文二年级上册"},{"id":"old-2","title":"数学一年级下册"}])"});
  auto& w = Started();
  w.ToggleTick(1);
  w.ToggleTick(2);
  ASSERT_EQ(w.Ticks().Count(), 2u);
  w.RefreshCatalogue();
  ASSERT_EQ(Panel(2), "书目已更新");
  EXPECT_EQ(w.Ticks().Count(), 1u);
  EXPECT_EQ(w.Ticks().TickedRecords(w.Books()), std::vector<int>{2});
  EXPECT_FALSE(w.RowTicked(1));
  EXPECT_TRUE(w.RowTicked(2));
  EXPECT_EQ(w.MenuFor(std::nullopt).TickedCount, "已勾选 1 本");
}

// The marks follow the catalogue: a book of the new one whose file is in
// the folder is marked, the old one's marks go with it.
TEST_F(WindowRefresh, TheMarksAreTheNewCatalogues) {
  OldTerm(oldVersion_);
  fs::create_directories(Books());
  WriteFileBytes(Local("数学一年级下册", "人教版"), "an old term's book");
  WriteFileBytes(Local("语文二年级上册", "统编版"), "a new term's book");
  auto& w = Started();
  EXPECT_TRUE(w.InFolder(2)) << "marked at the start";
  EXPECT_FALSE(w.InFolder(3));
  w.RefreshCatalogue();
  ASSERT_EQ(Panel(2), "书目已更新");
  EXPECT_FALSE(w.InFolder(2));
  EXPECT_TRUE(w.InFolder(3));
  EXPECT_EQ(w.RowTextColor(3), (TRgb{0, 128, 0}));
  EXPECT_EQ(w.RowTextColor(2), std::nullopt);
}

// A cache kept without its version file may be of any version: F5 imports.
TEST_F(WindowRefresh, ACacheWithoutItsVersionFileIsNeverCurrent) {
  OldTerm(std::nullopt);
  auto& w = Started();
  w.RefreshCatalogue();
  EXPECT_EQ(Panel(2), "书目已更新");
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_EQ(Titles(), kNewTitles);
  EXPECT_EQ(service_.requested,
            (std::vector<std::string>{VersionUrl(), service_.Url("/p1.json"), service_.Url("/p2.json")}));
}

// After a first import that failed, F5 imports; while the start-up load or
// a refresh runs, or before the timer has fired, F5 only says so.
TEST_F(WindowRefresh, AfterAFailedFirstImportF5ImportsAndWhileOneRunsItWaits) {
  service_.Serve(service_.Url("/p2.json"), "<html>Service Unavailable</html>");
  auto& w = Window();
  w.RefreshCatalogue();
  EXPECT_EQ(Panel(2), "书目正在读取，请稍候") << "before the timer";
  EXPECT_TRUE(service_.requested.empty());
  w.Timer1Timer();
  EXPECT_EQ(Panel(2), "读取数据中 ...2/2");
  EXPECT_EQ(View().rowCount, 3000);
  service_.requested.clear();

  service_.Serve(service_.Url("/p2.json"), R"([{"id":"c","title":"语文二年级上册"}])");
  std::string duringTheImport;
  View().waiter.At([&] { return service_.Asked(service_.Url("/p1.json")); },
                   [&] {
                     w.RefreshCatalogue();
                     duringTheImport = Panel(2);
                   });
  w.RefreshCatalogue();
  EXPECT_EQ(duringTheImport, "书目正在读取，请稍候");
  EXPECT_EQ(service_.requested,
            (std::vector<std::string>{VersionUrl(), service_.Url("/p1.json"), service_.Url("/p2.json")}))
      << "one import";
  EXPECT_EQ(Panel(2), "书目已更新");
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_EQ(View().rowCount, 4);
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(SavedTitles(), kNewTitles);
  EXPECT_EQ(SavedVersion(), newVersion_);
}

// A download started from the old list took its book's address and file
// name at its start: a refresh that replaces the table inside its wait
// changes neither, and what it does after the wait finds the new table.
TEST_F(WindowRefresh, ADownloadRunningWhenTheTableIsReplacedKeepsItsOwnBook) {
  OldTerm(oldVersion_);
  std::vector<download::TBookSource> downloaded;
  settings_.Seams.Download = [&](const download::TBookSource& source, const net::TFetchSettings&,
                                 const download::TRetryPolicy&, const net::TFetchHooks& hooks,
                                 const std::function<void(const download::TDownloadProgress&)>&) {
    bool arrived = false;
    hooks.Waiter->Post([&arrived] { arrived = true; });
    hooks.Waiter->WaitUntil([&] { return arrived; });
    downloaded.push_back(source);
    WriteFileBytes(source.Book, "%PDF- the old term's book");
    return download::TDownloadOutcome{download::TDownloadEnd::Done, source.Urls.front(), {}, {}, 0};
  };
  auto& w = Started();
  View().currentRow = 2;
  View().waiter.At([] { return true; }, [&] { w.RefreshCatalogue(); });
  w.btnOpenClick();
  EXPECT_TRUE(View().waiter.ScriptDone());
  EXPECT_EQ(View().Cell(1, 2), kNewTitles[1]) << "the table was replaced during the download";
  ASSERT_EQ(downloaded.size(), 1u);
  const fs::path oldBook = Local("数学一年级下册", "人教版");
  EXPECT_EQ(downloaded[0].Book, oldBook);
  EXPECT_EQ(downloaded[0].Urls.front(), PdfUrl(settings_.ResourceHost, "old-2"));
  EXPECT_EQ(View().opened, std::vector<fs::path>{oldBook});
  EXPECT_EQ(View().log[1], PdfUrl(settings_.ResourceHost, "old-2"));
  EXPECT_EQ(Panel(2), "下载完成");
  EXPECT_FALSE(w.InFolder(2)) << "the marks are the new table's";
}

}  // namespace
