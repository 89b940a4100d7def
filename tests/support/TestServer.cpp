/*
 * Runs two httplib servers, one with TLS and one without, on ports the system picks, each
 * listening on a thread of its own. The constructor registers the fixed routes, Start binds both
 * ports before it launches the threads, and the destructor stops and joins them. Handlers run on
 * the servers' threads, so the stop flag and the stall time they share with the test are atomics.
 */
#include "TestServer.h"

#include <chrono>
#include <stdexcept>

#include "Pattern.h"

namespace {

// At least 20,480 bytes long, so a client that takes 9,999 bytes or more for a book cannot reject
// this page by its size.
std::string ErrorPage(int status) {
  std::string page = "<html><head><title>" + std::to_string(status) + "</title></head><body>";
  while (page.size() < 20 * 1024) page += "<p>The page you asked for is not here.</p>\n";
  return page + "</body></html>";
}

}  // namespace

// https_ is built from the certificate and key in tls_, so tls_ must stay declared before it in
// the class.
TestServer::TestServer(const std::filesystem::path& caFile) : https_(tls_.ServerCert(), tls_.ServerKey()) {
  tls_.WriteCaPem(caFile);
  AddStandardRoutes();
}

TestServer::~TestServer() {
  // Raised first, so that a handler pausing in /stall or /slow soon gives up its wait and the
  // joins below need not sit it out.
  stopping_ = true;
  https_.stop();
  plain_.stop();
  if (httpsThread_.joinable()) httpsThread_.join();
  if (plainThread_.joinable()) plainThread_.join();
}

void TestServer::Start() {
  httpsPort_ = https_.bind_to_any_port("127.0.0.1");
  plainPort_ = plain_.bind_to_any_port("127.0.0.1");
  if (httpsPort_ <= 0 || plainPort_ <= 0) throw std::runtime_error("test server cannot bind");
  httpsThread_ = std::thread([this] { https_.listen_after_bind(); });
  plainThread_ = std::thread([this] { plain_.listen_after_bind(); });
  while (!https_.is_running() || !plain_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string TestServer::Host() const { return "127.0.0.1:" + std::to_string(httpsPort_); }
std::string TestServer::Url(const std::string& path) const { return "https://" + Host() + path; }

std::string TestServer::Pattern(std::size_t size) { return PatternBytes(size); }

void TestServer::SendCutBody(httplib::Response& res) {
  res.set_content_provider(100000, "application/pdf", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    // The call at offset 0 sends 50,000 bytes; the next comes at offset 50,000 and returns false,
    // which makes httplib give up the reply short of its announced length.
    if (offset >= 50000) return false;
    const std::string half = Pattern(50000);
    sink.write(half.data(), half.size());
    return true;
  });
}

void TestServer::AddStandardRoutes() {
  auto bytes = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(Pattern(std::stoul(req.matches[1])), "application/octet-stream");
  };
  https_.Get(R"(/bytes/(\d+))", bytes);
  plain_.Get(R"(/bytes/(\d+))", bytes);

  https_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content(ErrorPage(res.status), "text/html");
  });

  https_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // /redirect/2 leads to /redirect/1, /redirect/0 and then /bytes/1234, so N gives N + 1
    // redirects.
    const int left = std::stoi(req.matches[1]);
    res.set_redirect(left > 0 ? "/redirect/" + std::to_string(left - 1) : "/bytes/1234");
  });
  // The port is read when a request arrives: this route is added in the constructor, while
  // plainPort_ is still 0.
  https_.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::to_string(plainPort_) + "/bytes/1234");
  });

  https_.Get("/cut", [](const httplib::Request&, httplib::Response& res) { SendCutBody(res); });

  // Sends 2,000 bytes, then nothing for the stall pause, then the rest of
  // 4,000.
  https_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(4000, "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // The first part goes out at once; the call at offset 2,000 waits
                               // first, in steps of 10 ms so that it notices stopping_.
                               if (offset > 0) {
                                 const auto until = std::chrono::steady_clock::now() + stallPause_.load();
                                 while (!stopping_ && std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               }
                               const std::string part = Pattern(2000);
                               sink.write(part.data(), part.size());
                               return true;
                             });
  });

  // 20,000 bytes in pieces of 1,000, one every 50 ms: a transfer that keeps
  // flowing for a second.
  https_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(20000, "application/octet-stream",
                             [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                               if (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                               // Each piece starts the pattern anew, so the body is twenty copies
                               // of Pattern(1000).
                               const std::string piece = Pattern(1000);
                               sink.write(piece.data(), piece.size());
                               return true;
                             });
  });

  https_.Get("/text/utf8", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("人教版·数学 ok", "text/plain; charset=utf-8");
  });
  https_.Get("/text/gbk", [](const httplib::Request&, httplib::Response& res) {
    // No charset is declared, so the client has to judge by the bytes.
    res.set_content("\xC8\xCB\xBD\xCC\xB0\xE6", "text/plain");  // 人教版 in GBK: not UTF-8
  });
  https_.Get("/text/four-byte", [](const httplib::Request&, httplib::Response& res) {
    // The character before the last takes four bytes in UTF-8 and has no code in GBK.
    res.set_content("数学\xF0\x9F\x98\x80版", "text/plain; charset=utf-8");
  });
}
