#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Download.h"
#include "catalogue/Import.h"
#include "support/BooksFixture.h"
#include "support/Eventually.h"
#include "support/Gbk.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kRefreshVersionPath = "/zxx/ndrs/resources/tch_material/version/data_version.json";

// A window over a books.xl of the old term, kept with its version file, and
// a service that has published a new term: two part files, the second of
// which takes its time.
class Refresh : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    server_ = std::make_unique<TestServer>(folder_ / "ca.pem");
    server_->Https().Get(kRefreshVersionPath, [this](const httplib::Request&, httplib::Response& res) {
      Requested(kRefreshVersionPath);
      res.set_content(ServedVersion(), "application/json");
    });
    server_->Https().Get("/p1.json", [this](const httplib::Request&, httplib::Response& res) {
      Requested("/p1.json");
      res.set_content(R"([{"id":"a","title":"语文一年级上册","tag_list":[{"tag_name":"统编版"}]},)"
                      R"({"id":"b","title":"数学一年级上册","tag_list":[{"tag_name":"人教版"}]}])",
                      "application/json");
    });
    server_->Https().Get("/p2.json", [this](const httplib::Request&, httplib::Response& res) {
      Requested("/p2.json");
      if (secondPartBroken_) {
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
        return;
      }
      const std::string body = R"([{"id":"c","title":"语文二年级上册","tag_list":[{"tag_name":"统编版"}]}])";
      res.set_content_provider(body.size(), "application/json",
                               [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const auto until = std::chrono::steady_clock::now() + secondPartDelay_.load();
                                 while (offset == 0 && !stopping_ && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(10ms);
                                 sink.write(body.data() + offset, body.size() - offset);
                                 return true;
                               });
    });
    server_->Start();
    settings_.Window.CatalogueHost = server_->Host();
    settings_.Window.Fetch.ExtraCaBundle = folder_ / "ca.pem";
    newVersion_ = "{\"version\":2,\"urls\":\"" + server_->Url("/p1.json") + "," + server_->Url("/p2.json") + "\"}";
  }

  void TearDown() override {
    stopping_ = true;
    WindowFixture::TearDown();
  }

  // The old term's three books in books.xl, with `version` beside it.
  void OldTerm(const std::optional<std::string>& version) {
    auto table = std::make_unique<TBookTable>();
    const std::vector<const char*> titles = {"语文一年级下册", "数学一年级下册", "英语三年级下册"};
    for (std::size_t i = 0; i < titles.size(); ++i) {
      TBookInfo& book = (*table)[static_cast<int>(i) + 1];
      book.Id.Assign("old-" + std::to_string(i + 1));
      book.Title.Assign(G(titles[i]));
      book.Edition.Assign(G("人教版"));
    }
    table->BookCount = static_cast<int>(titles.size());
    SaveCatalogue(*table, version, settings_.Window.Places);
  }

  std::string ServedVersion() {
    std::lock_guard lock(mutex_);
    return served_;
  }
  void Serve(const std::string& version) {
    std::lock_guard lock(mutex_);
    served_ = version;
  }
  void Requested(const std::string& path) {
    std::lock_guard lock(mutex_);
    requested_.push_back(path);
  }
  std::vector<std::string> TakeRequests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requested_, {});
  }

  QString Panel(int p) { return Window().StatusBar1->PanelText(p); }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int row = 1; row < Window().sgBooks->RowCount(); ++row) titles.push_back(Window().sgBooks->Cells(1, row));
    return titles;
  }
  std::unique_ptr<TBookTable> SavedBooks() {
    auto saved = std::make_unique<TBookTable>();
    LoadBooks(*saved, Folder() / BooksFileName);
    return saved;
  }
  std::string SavedVersion() { return ReadFileBytes(Folder() / VersionFileName); }

  const std::string oldVersion_ = R"({"version":1,"urls":"https://old.invalid/p.json"})";
  std::string newVersion_;
  std::unique_ptr<TestServer> server_;
  std::mutex mutex_;
  std::string served_;
  std::vector<std::string> requested_;
  std::atomic<std::chrono::milliseconds> secondPartDelay_{0ms};
  std::atomic<bool> secondPartBroken_{false};
  std::atomic<bool> stopping_{false};
};

const std::vector<std::string> kOldTitles = {G("语文一年级下册"), G("数学一年级下册"), G("英语三年级下册")};

TEST_F(Refresh, F5WhenTheServiceHasTheSameVersionFetchesOnlyTheVersionFileAndChangesNothing) {
  OldTerm(oldVersion_);
  Serve(oldVersion_);
  const auto written = std::filesystem::last_write_time(Folder() / BooksFileName);
  auto& w = Started();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // What a window manager does when the window is clicked; there is none.
  QApplication::setActiveWindow(&w);
  QTest::keyClick(w.sgBooks, Qt::Key_F5);
  ASSERT_TRUE(Eventually([&] { return Panel(2) == QString::fromUtf8("书目已是最新"); }));
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{kRefreshVersionPath});
  EXPECT_EQ(Titles(), kOldTitles);
  EXPECT_EQ(Panel(1), QString::fromUtf8("总数 3"));
  EXPECT_EQ(std::filesystem::last_write_time(Folder() / BooksFileName), written) << "nothing written";
}

TEST_F(Refresh, AFailedRefreshSaysWhyAndChangesNothing) {
  OldTerm(oldVersion_);
  Serve(newVersion_);
  secondPartBroken_ = true;
  auto& w = Started();
  w.Logic().RefreshCatalogue();
  EXPECT_EQ(Panel(2), QString::fromUtf8("更新失败：书目文件 2/2 读取失败"));
  EXPECT_EQ(Titles(), kOldTitles);
  EXPECT_EQ(Panel(1), QString::fromUtf8("总数 3"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ((*SavedBooks())[1].Title.View(), kOldTitles[0]);
  EXPECT_EQ(SavedVersion(), oldVersion_);
}

// A cache kept without its version file may be of any version: F5 imports.
TEST_F(Refresh, ACacheWithoutItsVersionFileIsNeverCurrent) {
  OldTerm(std::nullopt);
  Serve(newVersion_);
  auto& w = Started();
  w.Logic().RefreshCatalogue();
  EXPECT_EQ(Panel(2), QString::fromUtf8("书目已更新：新增 3 本，改名 0 本，删去 3 本"));
  EXPECT_EQ(Panel(1), QString::fromUtf8("总数 3"));
  EXPECT_EQ(TakeRequests(), (std::vector<std::string>{kRefreshVersionPath, "/p1.json", "/p2.json"}));
}

// A download started from the old list took its book's address and file
// name at its start: a refresh that replaces the table inside it changes
// neither.
TEST_F(Refresh, ADownloadRunningWhenTheTableIsReplacedKeepsItsOwnBook) {
  OldTerm(oldVersion_);
  Serve(newVersion_);
  std::vector<download::TBookSource> downloaded;
  settings_.Window.Seams.Download = [&](const download::TBookSource& source, const net::TFetchSettings&,
                                        const download::TRetryPolicy&, const net::TFetchHooks&,
                                        const std::function<void(const download::TDownloadProgress&)>&) {
    Window().Logic().RefreshCatalogue();
    downloaded.push_back(source);
    return download::TDownloadOutcome{download::TDownloadEnd::Done, source.Urls.front(), {}, {}, 0};
  };
  auto& w = Started();
  w.sgBooks->SetRow(2);
  w.btnOpenClick();
  EXPECT_EQ(w.sgBooks->Cells(1, 2), G("数学一年级上册")) << "the table was replaced during the download";
  ASSERT_EQ(downloaded.size(), 1u);
  const std::filesystem::path oldBook =
      settings_.Window.Places.BooksFolder / BookFileName(G("数学一年级下册"), G("人教版"));
  EXPECT_EQ(downloaded[0].Book, oldBook);
  EXPECT_EQ(downloaded[0].Urls.front(), PdfUrl(settings_.Window.ResourceHost, "old-2"));
  EXPECT_EQ(Opened(), std::vector<std::filesystem::path>{oldBook});
}

}  // namespace
