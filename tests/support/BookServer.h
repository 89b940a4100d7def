#pragma once
// A resource server for one book under both of its addresses
// (".../assets_document/..." and ".../assets/..."), each address answering
// its requests from a script, one reply per request, the last reply
// repeated: cut bodies, ranges honoured or not, error statuses, HTML pages.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedTlsServer.h"

// A valid-looking PDF of `size` bytes: "%PDF-" at its start, "%%EOF" at
// its end.
std::string Pdf(std::size_t size);

// What the server does with one request for the book. Unless said
// otherwise a reply carries the book's ETag, a Last-Modified date a day
// before its Date, and a Content-Length.
enum class Reply {
  Whole,         // 200, the whole book
  WholeNoTag,    // 200 without any validator
  CutHalfway,    // the book's headers, then half its bytes, then a dropped connection
  CutNoTag,      // the same without any validator
  CutWeakTag,    // the same with a weak ETag, W/"v1"
  CutDateOnly,   // the same with the date alone
  CutFreshDate,  // the same with a Last-Modified equal to its Date
  Damaged,       // 200, the whole book but for the end marker "%%EOF"
  // 206 from the asked byte when If-Range matches its ETag or date, else 200.
  Range,
  RangeShort,  // the same, but at most 10,000 bytes of the range
  // Whatever If-Range says, a 206 when a range was asked for, else 200:
  RangeOtherTotal,  // from the asked byte, of a resource three quarters as long
  RangeLongLength,  // the rest, with a Content-Length 20,000 bytes beyond it
  RangeNewTag,      // the rest of a changed book, with ETag "v2"
  RangeWrongStart,  // always a 206, 1,000 bytes past the asked byte (or 0)
  RangeIgnored,     // 200 whatever was asked
  Unsatisfiable,    // 416
  Status503,
  Status429,
  Status404,
  Html,          // an HTML page with status 200
  RedirectHttp,  // 302 to an http:// address
  RedirectLoop,  // 302 to itself
};

class BookServer {
 public:
  explicit BookServer(const std::filesystem::path& caFile, std::string book = Pdf(100000));

  void Script(const std::string& folder, std::vector<Reply> replies);
  // As new, for the next test: no scripts, no requests, `book` as "v1".
  void Reset(std::string book = Pdf(100000));
  void ChangeBook(std::string book, std::string etag);
  // A pause after each piece of a body, for downloads that must overlap.
  void SetPace(std::chrono::milliseconds pause) { pace_ = pause; }
  // The first `count` requests wait for each other before any is answered
  // (for at most ten seconds), so a client that runs that many at once is
  // seen doing so however slowly it starts them.
  void AnswerTogether(int count) { together_ = count; }
  // Each reply's body at most this fast, however many go at once: a
  // server, or a line, that limits each connection.
  void SetConnectionRate(double bytesPerSecond) { connectionRate_ = bytesPerSecond; }
  // All replies' bodies together at most this fast: one line for all.
  void SetLineRate(double bytesPerSecond) { lineRate_ = bytesPerSecond; }
  // A request that comes while `count` are being answered is answered 503
  // at once, as a server that takes only so many of a client at once does.
  // With AnswerTogether, the requests that waited count in the order they
  // came.
  void RefuseBeyond(int count) { refuseBeyond_ = count; }
  // Holds those 503s back (for at most ten seconds) until the test lets
  // them go, once it has seen what it waits for.
  void HoldRefusals();
  void ReleaseRefusals();

  std::string Url(const std::string& folder) const;
  std::string Book();
  // "<folder> <Range> <If-Range>" for each request.
  std::vector<std::string> Requests();
  std::uint64_t BytesSent() const { return sent_; }
  // TCP connections accepted, TLS or not.
  int Connections() const { return server_.Connections(); }
  // The most requests it was answering at the same time, a request
  // counting until the last piece of its reply goes out.
  int MostAtOnce() const { return mostAtOnce_; }
  // The requests RefuseBeyond turned away.
  int TurnedAway() const { return turnedAway_; }
  // What each connection's client offered to speak (see ScriptedTlsServer).
  std::vector<std::string> OfferedProtocols() const { return server_.OfferedProtocols(); }

 private:
  void Serve(ScriptedTlsServer::Connection& c);
  void Send(ScriptedTlsServer::Connection& c, const std::string& status, const std::string& headers,
            const std::string& body, bool complete, bool& answering);
  void Status(ScriptedTlsServer::Connection& c, const std::string& status, bool& answering);
  void Answered(bool& answering);
  // Waits until the piece of `size` bytes after the first `offset` of a
  // reply begun at `start` may go.
  void Throttle(ScriptedTlsServer::Connection& c, std::chrono::steady_clock::time_point start, std::size_t offset,
                std::size_t size);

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
  std::atomic<double> connectionRate_{0};
  std::atomic<double> lineRate_{0};
  std::mutex lineMutex_;
  std::chrono::steady_clock::time_point lineFree_;
  std::atomic<int> refuseBeyond_{0};
  std::atomic<int> turnedAway_{0};
  bool refusalsHeld_ = false;
  std::condition_variable refusalsReleased_;
  int together_ = 0;
  int arrived_ = 0;
  std::condition_variable allArrived_;
  ScriptedTlsServer server_;
};
