/*
 * Starts the main window against catalogue servers and checks what an import leaves in the list,
 * the status bar and the saved files. One test imports from the sample service and one keeps the
 * fixture's own host and expects a failure. Two fixtures run a TestServer whose version file names
 * two part files. Server and settings_ are ready before the window is first asked for. Request
 * handlers run on the server's threads, so what they change, or read while the test changes it, is
 * atomic or locked.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "catalogue/Import.h"
#include "support/Eventually.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

using ImportInWindow = WindowFixture;

TEST_F(ImportInWindow, FirstStartFetchesTheCatalogueFromTheService) {
  const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
  settings_.Window.CatalogueHost = service.host;
  settings_.Window.Fetch.ExtraCaBundle = service.caBundle;
  auto& w = Window();
  // The import goes on after Window() returns, so the total is polled for up to 20 seconds. The
  // checks below need the finished list, hence the ASSERT.
  ASSERT_TRUE(Eventually([&] { return w.StatusBar1->PanelText(1) == QString::fromUtf8("总数 3600"); }, 20000));
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取完成"));
  // Every one of the sample's 3600 entries, past the 3000 rows the list
  // started with.
  EXPECT_EQ(w.sgBooks->RowCount(), 3601);
  // Cells takes the column first and the row second. Column 3 holds the book's number as text, so
  // row 3600 shows "3600".
  EXPECT_EQ(w.sgBooks->Cells(1, 1), G("数学一年级上册"));
  EXPECT_EQ(w.sgBooks->Cells(3, 3600), "3600");
  EXPECT_TRUE(w.StatusBar1->PanelText(4).startsWith(QString::fromUtf8("大小 ")));
  EXPECT_TRUE(w.close());
  // 1050000 is 3000 times 350 bytes, so books.xl stays at 3000 records. The other 600 books go to
  // books.xl.more: 32 bytes and 600 records of 350.
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl"), 1050000u);
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl.more"), 32u + 600u * 350u);
}

TEST_F(ImportInWindow, AFailedImportListsNothingAndSavesNothing) {
  auto& w = Started();
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取版本数据失败"));
  // The row count the list has at creation is untouched, as no book was read.
  EXPECT_EQ(w.sgBooks->RowCount(), 3000);
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString());
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "books.xl"));
}

// A catalogue whose second part file arrives slowly, so the user can work
// the window while the import waits for it.
class SlowCatalogue : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    server_ = std::make_unique<TestServer>(folder_ / "ca.pem");
    server_->Https().Get("/zxx/ndrs/resources/tch_material/version/data_version.json",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           Seen(req);
                           // The addresses are put together when the request arrives, by which
                           // time Start() has run.
                           res.set_content(
                               "{\"urls\":\"" + server_->Url("/p1.json") + "," + server_->Url("/p2.json") + "\"}",
                               "application/json");
                         });
    server_->Https().Get("/p1.json", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      res.set_content(R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])",
                      "application/json");
    });
    server_->Https().Get("/p2.json", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      const std::string body = R"([{"id":"c","title":"语文二年级上册"}])";
      // The provider keeps its own copy of the body because it is called after this handler has
      // returned.
      res.set_content_provider(body.size(), "application/json",
                               [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const auto until = std::chrono::steady_clock::now() + secondPartDelay_;
                                 // Only the first call, at offset 0, waits. It sleeps in steps of
                                 // 10 ms so that stopping_ can cut the wait short.
                                 while (offset == 0 && !stopping_ && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 sink.write(body.data() + offset, body.size() - offset);
                                 return true;
                               });
    });
    server_->Start();
    settings_.Window.CatalogueHost = server_->Host();
    settings_.Window.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  void TearDown() override {
    // Set before the base class tears down, so that a handler still waiting gives up within a step
    // instead of sitting out its delay.
    stopping_ = true;
    WindowFixture::TearDown();
  }

  // Which client connections the requests came on.
  void Seen(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    // Requests on one connection share the client's port, while a second connection open beside it
    // would have another.
    clientPorts_.push_back(req.remote_port);
  }

  std::unique_ptr<TestServer> server_;
  std::mutex mutex_;
  std::vector<int> clientPorts_;
  std::chrono::milliseconds secondPartDelay_{600};
  std::atomic<bool> stopping_{false};
};

// The version file and both part files come over one connection.
TEST_F(SlowCatalogue, TheImportComesOverOneConnection) {
  // Changed before the window starts, while no handler can be reading it. Counting connections
  // needs no slow answer.
  secondPartDelay_ = std::chrono::milliseconds(0);
  auto& w = Started();
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取完成"));
  std::lock_guard lock(mutex_);
  ASSERT_EQ(clientPorts_.size(), 3u);
  EXPECT_EQ(std::set<int>(clientPorts_.begin(), clientPorts_.end()).size(), 1u);
}

// A catalogue whose second part file is an error page until it is mended.
class MendedCatalogue : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    server_ = std::make_unique<TestServer>(folder_ / "ca.pem");
    server_->Https().Get("/zxx/ndrs/resources/tch_material/version/data_version.json", [this](const httplib::Request&,
                                                                                              httplib::Response& res) {
      ++versionRequests_;
      res.set_content("{\"urls\":\"" + server_->Url("/p1.json") + "," + server_->Url("/p2.json") + "\"}",
                      "application/json");
    });
    server_->Https().Get("/p1.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])",
                      "application/json");
    });
    server_->Https().Get("/p2.json", [this](const httplib::Request&, httplib::Response& res) {
      // Read at each request, so one running server can fail the first import and complete the
      // second.
      if (mended_) {
        res.set_content(R"([{"id":"c","title":"语文二年级上册"}])", "application/json");
      } else {
        // No status is set, so the page goes out as 200. The import has to tell the failure from
        // the content, not from the status code.
        res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
      }
    });
    server_->Start();
    settings_.Window.CatalogueHost = server_->Host();
    settings_.Window.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  std::unique_ptr<TestServer> server_;
  std::atomic<bool> mended_{false};
  std::atomic<int> versionRequests_{0};
};

TEST_F(MendedCatalogue, AFailedImportWritesNothingAndTheNextStartImportsAgain) {
  auto& first = Started();
  // Panel 2 stays at the progress text of the second part, which could not be read, instead of
  // reaching "读取完成".
  EXPECT_EQ(first.StatusBar1->PanelText(2), QString::fromUtf8("读取数据中 ...2/2"));
  EXPECT_EQ(first.sgBooks->Cells(1, 2), G("数学一年级上册")) << "the books read stay listed";
  EXPECT_TRUE(first.close());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "books.xl"));

  mended_ = true;
  // Destroys the first window so that Started() builds a new one on the same folder, as a restart
  // of the program would.
  window_.reset();
  auto& second = Started();
  // One request for each start: with no books.xl saved, the second start had to ask the service
  // again.
  EXPECT_EQ(versionRequests_, 2);
  EXPECT_EQ(second.StatusBar1->PanelText(1), QString::fromUtf8("总数 3"));
  EXPECT_TRUE(second.close());
  auto saved = std::make_unique<TBookTable>();
  LoadBooks(*saved, Folder() / "books.xl");
  // The table counts from 1: the first part file gives books 1 and 2, the second gives book 3.
  EXPECT_EQ((*saved)[3].Title.View(), G("语文二年级上册")) << "a complete import is saved";
}

}  // namespace
