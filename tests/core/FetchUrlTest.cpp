#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "files/FileError.h"
#include "net/FetchUrl.h"
#include "support/Gbk.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;

class FetchUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestServer>(dir_ / "ca.pem");
    server_->Https().Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requestHeaders_ = req.headers;
      res.set_content("ok", "text/plain");
    });
    server_->Start();
    settings_.ExtraCaBundle = dir_ / "ca.pem";
  }

  std::string Text(const std::string& url) {
    std::string text = "stale";
    net::FetchUrl(url, {}, text, settings_, hooks_);
    return text;
  }

  std::string File(const std::string& url, const std::filesystem::path& file) {
    std::string count = "stale";
    net::FetchUrl(url, file, count, settings_, hooks_);
    return count;
  }

  std::size_t FilesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }

  TempDir dir_;
  TempDir downloads_;
  std::unique_ptr<TestServer> server_;
  net::TFetchSettings settings_;
  net::TFetchHooks hooks_;
  std::mutex mutex_;
  httplib::Headers requestHeaders_;
};

TEST_F(FetchUrlTest, FileModeWritesOnlyBodiesOfAThousandBytesOrMore) {
  struct Case {
    std::size_t size;
    bool written;
  };
  for (const Case c : {Case{0, false}, Case{999, false}, Case{1000, true}, Case{250000, true}}) {
    const auto file = downloads_ / ("b" + std::to_string(c.size) + ".pdf");
    EXPECT_EQ(File(server_->Url("/bytes/" + std::to_string(c.size)), file), std::to_string(c.size));
    ASSERT_EQ(std::filesystem::exists(file), c.written) << c.size;
    if (c.written) {
      EXPECT_EQ(ReadFileBytes(file), TestServer::Pattern(c.size));
    }
  }
  EXPECT_EQ(FilesIn(downloads_.path()), 2u) << "no temporary file is left behind";
}

TEST_F(FetchUrlTest, ShortBodyLeavesAnExistingFileAlone) {
  const auto file = downloads_ / "book.pdf";
  WriteFileBytes(file, "the old book");
  EXPECT_EQ(File(server_->Url("/bytes/999"), file), "999");
  EXPECT_EQ(ReadFileBytes(file), "the old book");
  EXPECT_EQ(File(server_->Url("/bytes/1000"), file), "1000");
  EXPECT_EQ(ReadFileBytes(file), TestServer::Pattern(1000));
}

// None of these may pass for a download or a catalogue: an error page, a cut
// body, a scheme other than https, a server we cannot verify.
TEST_F(FetchUrlTest, FailuresGiveEmptyTextOrZeroAndNoFile) {
  TempDir other;
  struct Case {
    const char* name;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"not found with a 20 KB page", server_->Url("/status/404")},
      {"server error", server_->Url("/status/500")},
      {"body cut short", server_->Url("/cut")},
      {"redirect to http", server_->Url("/to-http")},
      {"eleven redirects", server_->Url("/redirect/10")},
      {"plain http", "http://" + server_->Host() + "/bytes/5000"},
      {"local file", "file:///etc/passwd"},
      {"nothing listens", "https://127.0.0.1:1/bytes/5000"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = downloads_ / "book.pdf";
    WriteFileBytes(file, "kept");
    EXPECT_EQ(Text(c.url), "");
    EXPECT_EQ(File(c.url, file), "0");
    EXPECT_EQ(ReadFileBytes(file), "kept");
    EXPECT_EQ(FilesIn(downloads_.path()), 1u);
  }

  settings_.ExtraCaBundle.clear();  // the test authority is no longer trusted
  EXPECT_EQ(Text(server_->Url("/bytes/5000")), "");
}

TEST_F(FetchUrlTest, BodyModeKeepsTheBytesWithRoomBehindThem) {
  const auto body = net::FetchBody(server_->Url("/text/utf8"), 64, settings_, hooks_);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "人教版·数学 ok");
  EXPECT_GE(body->capacity(), body->size() + 64);
  EXPECT_EQ(net::FetchBody(server_->Url("/status/404"), 64, settings_, hooks_), std::nullopt);
  EXPECT_EQ(net::FetchBody(server_->Url("/cut"), 64, settings_, hooks_), std::nullopt);
}

TEST_F(FetchUrlTest, FollowsUpToTenRedirects) {
  EXPECT_EQ(Text(server_->Url("/redirect/9")), TestServer::Pattern(1234));
}

TEST_F(FetchUrlTest, TextModeGivesGbk) {
  EXPECT_EQ(Text(server_->Url("/text/utf8")), G("人教版·数学 ok"));
  // Not UTF-8: kept as it came.
  EXPECT_EQ(Text(server_->Url("/text/gbk")), "\xC8\xCB\xBD\xCC\xB0\xE6");
  // A character beyond the 16-bit range is one GBK lacks, not a reason to
  // give up the whole body.
  EXPECT_EQ(Text(server_->Url("/text/four-byte")), G("数学") + "?" + G("版"));
}

TEST_F(FetchUrlTest, SendsTheProgramsRequestHeaders) {
  Text(server_->Url("/headers"));
  std::lock_guard lock(mutex_);
  auto header = [&](const char* name) {
    auto it = requestHeaders_.find(name);
    return it == requestHeaders_.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(header("User-Agent"),
            "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/95.0.4638.69 Safari/537.36");
  EXPECT_EQ(header("Accept"), "*/*");
  EXPECT_EQ(requestHeaders_.count("Cookie"), 0u);
}

TEST_F(FetchUrlTest, ReportsARunningTotalAfterEachBlockOfAtMost8192Bytes) {
  std::vector<std::uint64_t> totals;
  hooks_.Progress = [&](std::uint64_t total) { totals.push_back(total); };
  File(server_->Url("/bytes/100000"), downloads_ / "b.pdf");
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back(), 100000u);
  EXPECT_GE(totals.size(), 13u);
  std::uint64_t previous = 0;
  for (const std::uint64_t t : totals) {
    EXPECT_GT(t, previous);
    EXPECT_LE(t - previous, net::ReadBlockSize);
    previous = t;
  }
}

TEST_F(FetchUrlTest, KeepsPumpingWhileNoDataArrives) {
  server_->SetStallPause(600ms);
  int pumps = 0;
  hooks_.Pump = [&] { ++pumps; };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Text(server_->Url("/stall")), TestServer::Pattern(2000) + TestServer::Pattern(2000));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 500ms);
  // One pump per 50 ms of waiting at the least, with room for a busy machine.
  EXPECT_GE(pumps, 10);
}

TEST_F(FetchUrlTest, GivesUpWhenNothingArrivesForTheStallTime) {
  server_->SetStallPause(1000ms);
  settings_.StallTimeout = 200ms;
  const auto file = downloads_ / "book.pdf";
  EXPECT_EQ(File(server_->Url("/stall"), file), "0");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(FetchUrlTest, AFetchStartedFromThePumpRunsToItsEndInsideTheFirst) {
  server_->SetStallPause(300ms);
  std::string inner;
  bool started = false;
  hooks_.Pump = [&] {
    if (started) return;
    started = true;
    net::FetchUrl(server_->Url("/bytes/5000"), {}, inner, settings_, {});
  };
  EXPECT_EQ(Text(server_->Url("/stall")), TestServer::Pattern(2000) + TestServer::Pattern(2000));
  EXPECT_EQ(inner, TestServer::Pattern(5000));
}

TEST_F(FetchUrlTest, TimeSpentInANestedFetchIsNotTheServersSilence) {
  server_->SetStallPause(1200ms);
  settings_.StallTimeout = 1000ms;
  std::string inner;
  bool started = false;
  hooks_.Pump = [&] {
    if (started) return;
    started = true;
    net::FetchUrl(server_->Url("/stall"), {}, inner, {.ExtraCaBundle = dir_ / "ca.pem"}, {});
  };
  EXPECT_EQ(Text(server_->Url("/slow")).size(), 20000u);
  EXPECT_EQ(inner.size(), 4000u);
}

TEST_F(FetchUrlTest, FileThatCannotBeCreatedThrowsNamingIt) {
  const auto file = downloads_ / "no-such-folder" / "book.pdf";
  try {
    File(server_->Url("/bytes/5000"), file);
    FAIL() << "expected an error";
  } catch (const TFileError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  // Too short to be written: nothing is created, so nothing fails.
  EXPECT_EQ(File(server_->Url("/bytes/999"), file), "999");
}

}  // namespace
