#pragma once
// A resource server for one book under both of its addresses
// (".../assets_document/..." and ".../assets/..."), each address answering
// its requests from a script, one reply per request, the last reply
// repeated: cut bodies, ranges honoured or not, error statuses, HTML pages.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedTlsServer.h"

// A valid-looking PDF of `size` bytes.
std::string Pdf(std::size_t size);

// What the server does with one request for the book.
enum class Reply {
  Whole,          // 200, the whole book, with its ETag
  WholeNoTag,     // 200 without any validator
  CutHalfway,     // the book's headers, then half its bytes, then a dropped connection
  CutNoTag,       // the same without any validator
  Range,          // 206 from the asked byte when If-Range matches, else 200
  RangeIgnored,   // 200 whatever was asked
  Unsatisfiable,  // 416
  Status503,
  Status429,
  Status404,
  Html,  // an HTML page with status 200
};

class BookServer {
 public:
  explicit BookServer(const std::filesystem::path& caFile, std::string book = Pdf(100000));

  void Script(const std::string& folder, std::vector<Reply> replies);
  void ChangeBook(std::string book, std::string etag);
  // A pause after each piece of a body, for downloads that must overlap.
  void SetPace(std::chrono::milliseconds pause) { pace_ = pause; }

  std::string Url(const std::string& folder) const;
  std::string Book();
  // "<folder> <Range> <If-Range>" for each request.
  std::vector<std::string> Requests();
  std::uint64_t BytesSent() const { return sent_; }
  // The most requests it was answering at the same time, a request
  // counting until the last piece of its reply goes out.
  int MostAtOnce() const { return mostAtOnce_; }

 private:
  void Serve(ScriptedTlsServer::Connection& c);
  void Send(ScriptedTlsServer::Connection& c, const std::string& status, const std::string& headers,
            const std::string& body, bool complete, bool& answering);
  void Status(ScriptedTlsServer::Connection& c, const std::string& status, bool& answering);
  void Answered(bool& answering);

  std::mutex mutex_;
  std::string book_;
  std::string etag_ = "\"v1\"";
  std::map<std::string, std::vector<Reply>> scripts_;
  std::map<std::string, std::size_t> served_;
  std::vector<std::string> requests_;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::chrono::milliseconds> pace_{std::chrono::milliseconds(0)};
  std::atomic<int> atOnce_{0};
  std::atomic<int> mostAtOnce_{0};
  ScriptedTlsServer server_;
};
