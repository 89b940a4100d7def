#pragma once
// An HTTPS server on 127.0.0.1 run inside the test process, with the
// replies that are hard to get from a well-behaved web server: cut bodies,
// stalls, redirect chains, error pages and odd encodings. Tests may add
// their own routes before Start().

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestTls.h"

class TestServer {
 public:
  explicit TestServer(const std::filesystem::path& caFile);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  httplib::Server& Https() { return https_; }
  void Start();

  // host:port of the HTTPS server, and a full https URL for a path.
  std::string Host() const;
  std::string Url(const std::string& path) const;

  // The body /bytes/N sends: N bytes of a repeating pattern.
  static std::string Pattern(std::size_t size);

  // Promises 100,000 bytes and drops the connection after half of them.
  static void SendCutBody(httplib::Response& res);

  // How long /stall stays silent after its first 2,000 bytes. Tests keep it
  // a few times their fetch's stall limit, both short.
  void SetStallPause(std::chrono::milliseconds pause) { stallPause_ = pause; }

 private:
  void AddStandardRoutes();

  TestTls tls_;
  httplib::SSLServer https_;
  httplib::Server plain_;
  int httpsPort_ = 0;
  int plainPort_ = 0;
  std::thread httpsThread_;
  std::thread plainThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::chrono::milliseconds> stallPause_{std::chrono::milliseconds(3000)};
};
