#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "net/ConnectionShare.h"
#include "net/FetchUrl.h"
#include "support/Compress.h"
#include "support/ReplyCases.h"
#include "support/ScriptedTlsServer.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class FetchUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestServer>(dir_ / "ca.pem");
    server_->Https().Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requestHeaders_ = req.headers;
      res.set_content("ok", "text/plain");
    });
    server_->Https().Get("/port", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      clientPorts_.insert(req.remote_port);
      res.set_content("ok", "text/plain");
    });
    // Sends half its body, then holds the rest back until the test lets it
    // go (or five seconds have passed, so a test that never does fails
    // instead of hanging).
    server_->Https().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(4000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write(TestServer::Pattern(2000).data(), 2000);
                                   Signal(halfSent_);
                                   return true;
                                 }
                                 std::unique_lock lock(mutex_);
                                 gate_.wait_for(lock, 5s, [this] { return released_; });
                                 lock.unlock();
                                 const std::string rest = TestServer::Pattern(4000).substr(offset);
                                 sink.write(rest.data(), rest.size());
                                 return true;
                               });
    });
    server_->Start();
    settings_.ExtraCaBundle = dir_ / "ca.pem";
  }

  void TearDown() override { Signal(released_); }

  void Signal(bool& flag) {
    std::lock_guard lock(mutex_);
    flag = true;
    gate_.notify_all();
  }
  void AwaitHalfSent() {
    std::unique_lock lock(mutex_);
    gate_.wait(lock, [this] { return halfSent_; });
  }

  // The body, or "" for a failed fetch.
  std::string Text(const std::string& url) { return net::FetchUrl(url, 0, settings_, hooks_).value_or(""); }

  TempDir dir_;
  std::unique_ptr<TestServer> server_;
  net::TFetchSettings settings_;
  net::TFetchHooks hooks_;
  std::mutex mutex_;
  std::condition_variable gate_;
  bool halfSent_ = false;
  bool released_ = false;
  httplib::Headers requestHeaders_;
  std::set<int> clientPorts_;
};

// None of these may pass for a catalogue: an error page, a cut body, a
// scheme other than https, a server we cannot verify.
TEST_F(FetchUrlTest, FailuresGiveEmptyText) {
  struct Case {
    const char* name;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"not found with a 20 KB page", server_->Url("/status/404")},
      {"server error", server_->Url("/status/500")},
      {"no content", server_->Url("/status/204")},
      {"body cut short", server_->Url("/cut")},
      {"redirect to http", server_->Url("/to-http")},
      {"eleven redirects", server_->Url("/redirect/10")},
      {"plain http", "http://" + server_->Host() + "/bytes/5000"},
      {"local file", "file:///etc/passwd"},
      {"nothing listens", "https://127.0.0.1:1/bytes/5000"},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.url), "") << c.name;

  settings_.ExtraCaBundle.clear();  // the test authority is no longer trusted
  EXPECT_EQ(Text(server_->Url("/bytes/5000")), "");
}

// An empty SSL_CERT_FILE (as a desktop session may set it) names no file.
TEST_F(FetchUrlTest, AnEmptyCertificateFileVariableIsNoFile) {
  const char* before = std::getenv("SSL_CERT_FILE");
  const std::string saved = before ? before : "";
  setenv("SSL_CERT_FILE", "", 1);
  settings_.ExtraCaBundle = dir_ / "ca-copy.pem";  // a store of its own, built now
  std::filesystem::copy_file(dir_ / "ca.pem", settings_.ExtraCaBundle);
  EXPECT_EQ(Text(server_->Url("/bytes/10")), TestServer::Pattern(10));
  if (before)
    setenv("SSL_CERT_FILE", saved.c_str(), 1);
  else
    unsetenv("SSL_CERT_FILE");
}

TEST_F(FetchUrlTest, FollowsUpToTenRedirects) {
  EXPECT_EQ(Text(server_->Url("/redirect/9")), TestServer::Pattern(1234));
}

// The reader converts what it keeps; the fetch hands over the bytes as they
// came, UTF-8 or not.
TEST_F(FetchUrlTest, KeepsTheBytesWithRoomBehindThem) {
  for (const char* path : {"/text/utf8", "/text/gbk", "/text/four-byte"}) {
    const auto body = net::FetchUrl(server_->Url(path), 64, settings_, hooks_);
    ASSERT_TRUE(body) << path;
    EXPECT_GE(body->capacity(), body->size() + 64) << path;
  }
  EXPECT_EQ(Text(server_->Url("/text/utf8")), "人教版·数学 ok");
  EXPECT_EQ(Text(server_->Url("/text/gbk")), "\xC8\xCB\xBD\xCC\xB0\xE6");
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
  EXPECT_EQ(requestHeaders_.count("Range"), 0u);
}

// Reports come on the calling thread, each block's total in turn, and the
// fetch returns after the last of them.
TEST_F(FetchUrlTest, ReportsARunningTotalAfterEachBlockOnTheCallingThread) {
  std::vector<std::uint64_t> totals;
  const auto caller = std::this_thread::get_id();
  bool elsewhere = false;
  hooks_.Progress = [&](std::uint64_t total) {
    totals.push_back(total);
    elsewhere |= std::this_thread::get_id() != caller;
  };
  EXPECT_EQ(Text(server_->Url("/bytes/100000")).size(), 100000u);
  EXPECT_FALSE(elsewhere);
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

// The caller's own work goes on while the transfer waits for the server: a
// task posted from elsewhere runs while the server holds its body back, and
// only that task lets the server go on.
TEST_F(FetchUrlTest, TheCallersWorkRunsWhileTheTransferWaits) {
  net::TBlockingWaiter waiter;
  hooks_.Waiter = &waiter;
  bool ranDuringTheFetch = false;
  bool fetchOver = false;
  std::thread elsewhere([&] {
    AwaitHalfSent();
    waiter.Post([&] {
      ranDuringTheFetch = !fetchOver;
      Signal(released_);
    });
  });
  const auto start = Clock::now();
  EXPECT_EQ(Text(server_->Url("/held")), TestServer::Pattern(4000));
  EXPECT_LT(Clock::now() - start, 4s) << "the server waited in vain for the caller's task";
  fetchOver = true;
  elsewhere.join();
  EXPECT_TRUE(ranDuringTheFetch);
}

TEST_F(FetchUrlTest, AFetchStartedFromAReportRunsToItsEndInsideTheFirst) {
  server_->SetStallPause(300ms);
  std::string inner;
  hooks_.Progress = [&](std::uint64_t) {
    if (inner.empty()) inner = net::FetchUrl(server_->Url("/bytes/5000"), 0, settings_, {}).value_or("failed");
  };
  EXPECT_EQ(Text(server_->Url("/stall")), TestServer::Pattern(2000) + TestServer::Pattern(2000));
  EXPECT_EQ(inner, TestServer::Pattern(5000));
}

// The outer transfer keeps receiving while a nested one runs: a long nested
// fetch is not the outer server's silence.
TEST_F(FetchUrlTest, ANestedFetchDoesNotStallTheOuterOne) {
  server_->SetStallPause(700ms);
  settings_.StallWindow = 500ms;
  settings_.StallBytes = 1;
  std::string inner = "-";
  net::TFetchSettings innerSettings = settings_;
  innerSettings.StallWindow = 5000ms;
  hooks_.Progress = [&](std::uint64_t) {
    if (inner == "-") inner = net::FetchUrl(server_->Url("/stall"), 0, innerSettings, {}).value_or("failed");
  };
  EXPECT_EQ(Text(server_->Url("/slow")).size(), 20000u);
  EXPECT_EQ(inner.size(), 4000u);
}

TEST_F(FetchUrlTest, BlanksInTheAddressReachTheServerEncoded) {
  ScriptedTlsServer scripted(dir_ / "scripted-ca.pem", [](ScriptedTlsServer::Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
  EXPECT_EQ(Text(scripted.Url("/a b/c d.json")), "ok");
  ASSERT_EQ(scripted.Requests().size(), 1u);
  EXPECT_EQ(scripted.Requests()[0].substr(0, 24), "GET /a%20b/c%20d.json HT");
}

struct RedirectCase {
  const char* name;
  std::string head;  // the redirect's status line and headers, without the blank line
  std::string body;  // sent again and again until the client goes
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class RedirectBody : public FetchUrlTest, public ::testing::WithParamInterface<RedirectCase> {};

// A redirect whose body never ends is followed at once, its body never
// read: nothing waits for the stall rule (a minute), which would fail it.
TEST_P(RedirectBody, IsNeverReadSoTheRedirectIsFollowedAtOnce) {
  const RedirectCase& c = GetParam();
  ScriptedTlsServer scripted(dir_ / "scripted-ca.pem", [&](ScriptedTlsServer::Connection& connection) {
    if (connection.Request().starts_with("GET /here ")) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere");
      return;
    }
    if (!connection.Send(c.head + "\r\n\r\n")) return;
    while (connection.Send(c.body)) connection.Pause(c.body.size() < 10 ? 20ms : 0ms);
  });
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
  EXPECT_EQ(Text(scripted.Url("/moved")), "here");
  const std::vector<std::string> requests = scripted.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].starts_with("GET /here ")) << requests[1];
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RedirectBody,
    ::testing::Values(RedirectCase{"EndlessChunks",
                                   "HTTP/1.1 302 Found\r\nLocation: /here\r\nTransfer-Encoding: chunked",
                                   "2000\r\n" + std::string(0x2000, 'x') + "\r\n"},
                      RedirectCase{"AHugeLengthTrickling",
                                   "HTTP/1.1 301 Moved Permanently\r\nLocation: here\r\nContent-Length: 999999999999",
                                   "x"},
                      RedirectCase{"UntilTheConnectionEnds", "HTTP/1.1 307 Temporary Redirect\r\nLocation: /here",
                                   std::string(65536, 'x')}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FetchUrlTest, TheFetchesOfOneShareUseOneConnection) {
  {
    net::TConnectionShare share;
    hooks_.Share = &share;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(server_->Url("/port")), "ok");
  }
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(clientPorts_.size(), 1u);
    clientPorts_.clear();
  }
  hooks_.Share = nullptr;
  for (int i = 0; i < 2; ++i) Text(server_->Url("/port"));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(clientPorts_.size(), 2u) << "without a share every fetch has its own connection";
}

TEST_F(FetchUrlTest, ACancelledFetchFailsAtOnce) {
  ScriptedTlsServer endless(dir_ / "scripted-ca.pem", [](ScriptedTlsServer::Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    while (c.Send("1\r\nx\r\n")) c.Pause(20ms);
  });
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
  net::TCancelSource cancel;
  hooks_.Cancel = &cancel;
  // Cancelled once the body flows, as by a window closing meanwhile.
  std::optional<Clock::time_point> cancelled;
  hooks_.Progress = [&](std::uint64_t) {
    if (cancelled) return;
    cancelled = Clock::now();
    cancel.Cancel();
  };
  EXPECT_EQ(Text(endless.Url("/endless")), "");
  ASSERT_TRUE(cancelled) << "no byte ever came";
  EXPECT_LT(Clock::now() - *cancelled, 1000ms);
  hooks_.Progress = nullptr;
  // Once cancelled, always: a later fetch does not even connect.
  EXPECT_EQ(Text(endless.Url("/endless")), "");
  EXPECT_EQ(endless.Connections(), 1);
}

// What cannot post to the waiter, such as a signal handler's flag, is looked
// at while the transfer runs, also while nothing arrives to report.
TEST_F(FetchUrlTest, AWaitersLookOutCanEndAFetchThatReportsNothing) {
  // The flag goes up once the reply has begun, as Ctrl+C during a transfer.
  std::atomic<bool> interrupted = false;
  std::atomic<std::int64_t> raisedAt = 0;
  ScriptedTlsServer endless(dir_ / "scripted-ca.pem", [&](ScriptedTlsServer::Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    raisedAt = Clock::now().time_since_epoch().count();
    interrupted = true;
    // Ends after about five seconds, so a look-out that never looks fails
    // the test instead of hanging it.
    for (int i = 0; i < 250 && c.Send("1\r\nx\r\n"); ++i) c.Pause(20ms);
  });
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
  net::TCancelSource cancel;
  net::TBlockingWaiter waiter(50ms, [&] {
    if (interrupted) cancel.Cancel();
  });
  hooks_.Cancel = &cancel;
  hooks_.Waiter = &waiter;
  EXPECT_EQ(Text(endless.Url("/endless")), "");
  ASSERT_TRUE(interrupted);
  EXPECT_LT(Clock::now() - Clock::time_point(Clock::duration(raisedAt.load())), 1000ms);
  EXPECT_TRUE(cancel.Cancelled());
}

// The request's path without its leading "/": "GET /gzip HTTP/1.1" gives
// "gzip".
std::string RequestedName(const std::string& request) {
  const std::size_t from = request.find('/') + 1;
  return request.substr(from, request.find(' ', from) - from);
}

// Serves `plain` at /identity and, at /CODING, in that content coding, with
// its length; at /CODING-chunked in chunks, as a server that compresses on
// the fly sends it.
ScriptedTlsServer::TScript Coded(std::string plain) {
  return [plain = std::move(plain)](ScriptedTlsServer::Connection& c) {
    std::string coding = RequestedName(c.Request());
    const bool chunked = coding.ends_with("-chunked");
    if (chunked) coding.resize(coding.size() - 8);
    const std::string body = coding == "identity" ? plain : Compressed(coding, plain);
    std::string head = "HTTP/1.1 200 OK\r\n";
    if (coding != "identity") head += "Content-Encoding: " + coding + "\r\n";
    if (!chunked) {
      c.Send(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      return;
    }
    c.Send(head + "Transfer-Encoding: chunked\r\n\r\n");
    for (std::size_t at = 0; at < body.size(); at += 1000) {
      const std::string piece = body.substr(at, 1000);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      c.Send(size + piece + "\r\n");
    }
    c.Send("0\r\n\r\n");
  };
}

// A catalogue file's kind of text: compresses well, as the real ones do.
std::string CatalogueLikeText(std::size_t size) {
  std::string text = "[";
  for (int n = 0; text.size() < size; ++n)
    text += R"({"id":")" + std::to_string(n * 7919) + R"(","title":"数学一年级上册","tag_list":[]},)";
  text.resize(size);
  return text;
}

TEST_F(FetchUrlTest, ACatalogueFileComesDecodedFromEveryCodingLibcurlOffersOrPlain) {
  const std::string plain = CatalogueLikeText(300000);
  ScriptedTlsServer server(dir_ / "scripted-ca.pem", Coded(plain));
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
  const std::vector<std::string> codings = CodingsLibcurlDecodes();
  ASSERT_FALSE(codings.empty());
  EXPECT_EQ(codings.front(), "gzip");
  std::vector<std::string> served = {"identity", "identity-chunked", "gzip-chunked"};
  served.insert(served.end(), codings.begin(), codings.end());
  for (const std::string& name : served) {
    SCOPED_TRACE(name);
    const auto body = net::FetchUrl(server.Url("/" + name), 64, settings_, hooks_);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), plain.size());
    EXPECT_TRUE(*body == plain);
    EXPECT_GE(body->capacity(), body->size() + 64) << "the parser's room behind the decoded bytes";
  }
  // Every request offered every coding this libcurl decodes.
  for (const std::string& request : server.Requests()) {
    const std::size_t at = request.find("Accept-Encoding: ");
    ASSERT_NE(at, std::string::npos) << request;
    const std::string offered = request.substr(at, request.find("\r\n", at) - at);
    for (const std::string& coding : codings) EXPECT_NE(offered.find(coding), std::string::npos) << offered;
  }
}

// The limit counts decoded bytes: a small reply that inflates past it fails
// like a long one. A coded body that does not decode is no catalogue file.
TEST_F(FetchUrlTest, ACodedBodyMustDecodeWholeAndWithinTheLimit) {
  settings_.MaxTextBody = 256 * 1024;
  const std::string zeros(1 << 20, '0');
  const std::string atTheLimit = CatalogueLikeText(256 * 1024);
  const std::string gzipped = Compressed("gzip", atTheLimit);
  struct Case {
    const char* name;
    std::string reply;
    std::optional<std::string> body;
  };
  auto withLength = [](const std::string& coding, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  const std::vector<Case> cases = {
      {"decodes to the limit", withLength("gzip", gzipped), atTheLimit},
      {"a megabyte from a thousand bytes", withLength("gzip", Compressed("gzip", zeros)), std::nullopt},
      {"the same without a length",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n" + Compressed("gzip", zeros),
       std::nullopt},
      {"not gzip at all", withLength("gzip", CatalogueLikeText(5000)), std::nullopt},
      {"gzip with a damaged middle",
       withLength("gzip", gzipped.substr(0, 100) + std::string(50, '\xFF') + gzipped.substr(150)), std::nullopt},
      {"gzip whose stream stops halfway", withLength("gzip", gzipped.substr(0, gzipped.size() / 2)), std::nullopt},
      {"a coding nobody asked for", withLength("x-unheard-of", atTheLimit), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTlsServer server(dir_ / "scripted-ca.pem", [&](ScriptedTlsServer::Connection& connection) {
      connection.Send(c.reply);
      connection.CloseCleanly();
    });
    settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";
    const auto body = net::FetchUrl(server.Url("/part.json"), 0, settings_, hooks_);
    ASSERT_EQ(body.has_value(), c.body.has_value());
    if (c.body) {
      EXPECT_TRUE(*body == *c.body);
    }
  }
}

// A book's bytes are counted by its ranges, so it is asked for as it is;
// a catalogue file too when compression is turned off.
TEST_F(FetchUrlTest, ARequestThatWantsTheResourcesOwnBytesSaysSo) {
  ScriptedTlsServer server(dir_ / "scripted-ca.pem", [](ScriptedTlsServer::Connection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  settings_.ExtraCaBundle = dir_ / "scripted-ca.pem";

  class Discard final : public net::TReplySink {
    bool Head(const net::TReplyHead&) override { return true; }
    bool Body(const char*, std::size_t) override { return true; }
  } discard;
  net::TTransferEnd end = net::TTransferEnd::NoConnection;
  net::RunAside(settings_, hooks_, [&](net::TTransferLoop& loop, net::TWaiter&) {
    net::TTransferRequest book;
    book.Url = server.Url("/book.pdf");
    loop.Start(book, discard, [&](const net::TTransferResult& r) { end = r.End; });
  });
  EXPECT_EQ(end, net::TTransferEnd::Complete);
  settings_.CompressText = false;
  EXPECT_EQ(Text(server.Url("/part.json")), "ok");

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests)
    EXPECT_NE(request.find("\r\nAccept-Encoding: identity\r\n"), std::string::npos) << request;
}

class FetchFromScriptedServer : public ::testing::TestWithParam<TReplyCase> {};

TEST_P(FetchFromScriptedServer, TakesOnlyAProvenWholeBody) {
  TempDir dir;
  ScriptedTlsServer server(dir / "ca.pem", ScriptedTlsServer::Playing(GetParam()));
  net::TFetchSettings settings;
  settings.ExtraCaBundle = dir / "ca.pem";
  // Short, so the stalling cases end soon; long enough that a busy
  // machine's slow handshake is no stall.
  settings.StallWindow = 1000ms;
  settings.StallBytes = 1000;
  settings.MaxTextBody = 256 * 1024;
  const auto start = Clock::now();
  const auto body = net::FetchUrl(server.Url("/file.json"), 0, settings, {});
  EXPECT_LT(Clock::now() - start, 5s) << "every case ends promptly";
  const auto& expected = GetParam().Text;
  ASSERT_EQ(body.has_value(), expected.has_value());
  if (expected) {
    EXPECT_EQ(body->size(), expected->size());
    EXPECT_TRUE(*body == *expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, FetchFromScriptedServer, ::testing::ValuesIn(ReplyCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
