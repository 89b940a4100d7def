// The start-up import from a server of the test's own: its files over one
// connection, a close that does not wait for a part file the server holds
// back, and a catalogue that fails until it is mended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Import.h"
#include "support/BookWindowFixture.h"
#include "support/Gate.h"
#include "support/Gbk.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kVersionPath = "/zxx/ndrs/resources/tch_material/version/data_version.json";

// A catalogue of two part files; the second may be held back by the server
// or be an error page until it is mended.
class ImportOverNetwork : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    server_.Https().Get(kVersionPath, [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      ++versionRequests_;
      res.set_content("{\"urls\":\"" + server_.Url("/p1.json") + "," + server_.Url("/p2.json") + "\"}",
                      "application/json");
    });
    server_.Https().Get("/p1.json", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      res.set_content(R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])",
                      "application/json");
    });
    server_.Https().Get("/p2.json", [this](const httplib::Request& req, httplib::Response& res) {
      Seen(req);
      if (!mended_) {
        res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
        return;
      }
      const std::string body = R"([{"id":"c","title":"语文二年级上册"}])";
      res.set_content_provider(body.size(), "application/json",
                               [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (holdSecondPart_) held_.Wait();
                                 sink.write(body.data() + offset, body.size() - offset);
                                 return true;
                               });
    });
    server_.Start();
    settings_.CatalogueHost = server_.Host();
    settings_.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  void TearDown() override {
    held_.Open();
    BookWindowFixture::TearDown();
  }

  // Which client connections the requests came on.
  void Seen(const httplib::Request& req) {
    const std::lock_guard lock(mutex_);
    clientPorts_.push_back(req.remote_port);
  }

  TestServer server_{folder_ / "ca.pem"};
  std::mutex mutex_;
  std::vector<int> clientPorts_;
  std::atomic<int> versionRequests_{0};
  std::atomic<bool> mended_{true};
  std::atomic<bool> holdSecondPart_{false};
  Gate held_;
};

// The version file and both part files come over one connection.
TEST_F(ImportOverNetwork, TheImportComesOverOneConnection) {
  Started();
  EXPECT_EQ(Panel(2), "读取完成");
  EXPECT_EQ(Panel(1), "总数 3");
  const std::lock_guard lock(mutex_);
  ASSERT_EQ(clientPorts_.size(), 3u);
  EXPECT_EQ(std::set<int>(clientPorts_.begin(), clientPorts_.end()).size(), 1u);
}

// A close does not wait for the part file the server holds back: the
// import ends at once, and half a catalogue is never saved.
TEST_F(ImportOverNetwork, ACloseDuringTheImportEndsItAtOnceAndSavesNothing) {
  holdSecondPart_ = true;
  auto& w = Window();
  bool closed = false;
  std::chrono::steady_clock::time_point closedAt;
  View().waiter.At([&] { return Panel(2) == "读取数据中 ...2/2"; },
                   [&] {
                     closedAt = std::chrono::steady_clock::now();
                     closed = w.FormClose();
                   });
  w.Timer1Timer();
  EXPECT_LT(std::chrono::steady_clock::now() - closedAt, 1s) << "the import ended with the close";
  EXPECT_TRUE(closed);
  EXPECT_TRUE(w.Closing());
  EXPECT_EQ(Panel(2), "读取数据中 ...2/2");
  EXPECT_FALSE(fs::exists(Folder() / BooksFileName)) << "half a catalogue is never saved";
}

// A failed import writes nothing, so the next start imports again, and a
// whole one is saved.
TEST_F(ImportOverNetwork, AFailedImportWritesNothingAndTheNextStartImportsAgain) {
  mended_ = false;
  auto& first = Started();
  EXPECT_EQ(Panel(2), "读取数据中 ...2/2");
  EXPECT_EQ(View().Cell(1, 2), G("数学一年级上册")) << "the books read stay listed";
  EXPECT_TRUE(first.FormClose());
  EXPECT_FALSE(fs::exists(Folder() / BooksFileName));

  mended_ = true;
  auto& second = Restarted();
  EXPECT_EQ(versionRequests_, 2);
  EXPECT_EQ(Panel(1), "总数 3");
  EXPECT_TRUE(second.FormClose());
  TBookTable saved;
  LoadBooks(saved, Folder() / BooksFileName);
  EXPECT_EQ(saved[3].Title.View(), G("语文二年级上册")) << "a whole import is saved";
  EXPECT_TRUE(fs::exists(Folder() / VersionFileName));
}

}  // namespace
