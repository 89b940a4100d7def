/*
 * Plays a book server over TLS whose replies a test scripts for each folder: whole books, ranges,
 * cut bodies, errors and redirects. Serve handles a connection: it counts it, may hold it until
 * others have arrived, picks the folder's next reply and hands it to Send, which paces the body
 * through Throttle. Settings and records shared with the test's thread are guarded by mutex_ or
 * are atomic, and the line's timetable has a lock of its own.
 */
#include "BookServer.h"

#include <algorithm>
#include <optional>

#include "TestServer.h"

namespace {

const std::string kHtml = "<html><body>" + std::string(20000, 'x') + "</body></html>";
const std::string kModified = "Sat, 01 Jun 2024 08:00:00 GMT";
const std::string kDate = "Sun, 02 Jun 2024 08:00:00 GMT";
const std::string kEnd = "%%EOF\n";

// The line break before the name keeps "Range" from matching inside "If-Range". The name must
// match in case, and a missing header gives an empty string.
std::string Header(const std::string& request, const std::string& name) {
  const std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 4;
  return request.substr(from, request.find("\r\n", from) - from);
}

}  // namespace

// The opening line takes 9 bytes and the end mark 6, so Pdf(20000) has 19985 bytes of pattern
// between them. A size under 15 would wrap the unsigned subtraction.
std::string Pdf(std::size_t size) { return "%PDF-1.4\n" + TestServer::Pattern(size - 9 - kEnd.size()) + kEnd; }

BookServer::BookServer(const std::filesystem::path& caFile, std::string book)
    : book_(std::move(book)), server_(caFile, [this](ScriptedTlsServer::Connection& c) { Serve(c); }) {}

// Replaces the folder's replies but not its count of requests served: after two requests, a new
// script goes on at its third entry. Reset starts the count again.
void BookServer::Script(const std::string& folder, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[folder] = std::move(replies);
}

void BookServer::Reset(std::string book) {
  std::lock_guard lock(mutex_);
  book_ = std::move(book);
  etag_ = "\"v1\"";
  scripts_.clear();
  served_.clear();
  requests_.clear();
  sent_ = 0;
  together_ = 0;
  arrived_ = 0;
  connectionRate_ = 0;
  lineRate_ = 0;
  refuseBeyond_ = 0;
  turnedAway_ = 0;
  refusalsHeld_ = false;
}

// Scripts and counts stay as they are. A client that resumes with the old tag in If-Range then
// gets the whole new book from Reply::Range.
void BookServer::ChangeBook(std::string book, std::string etag) {
  std::lock_guard lock(mutex_);
  book_ = std::move(book);
  etag_ = std::move(etag);
}

void BookServer::HoldRefusals() {
  std::lock_guard lock(mutex_);
  refusalsHeld_ = true;
}

void BookServer::ReleaseRefusals() {
  {
    std::lock_guard lock(mutex_);
    refusalsHeld_ = false;
  }
  refusalsReleased_.notify_all();
}

std::string BookServer::Url(const std::string& folder) const {
  return server_.Url("/edu_product/esp/" + folder + "/b.pkg/pdf.pdf");
}

std::string BookServer::Book() {
  std::lock_guard lock(mutex_);
  return book_;
}

std::vector<std::string> BookServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void BookServer::Serve(ScriptedTlsServer::Connection& c) {
  bool answering = true;
  const int now = ++atOnce_;
  // Raises the recorded maximum to `now`. A failed exchange reloads `most`, so the loop ends as
  // soon as another connection has stored a number at least as high.
  for (int most = mostAtOnce_; now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
  }
  {
    std::unique_lock lock(mutex_);
    // With together_ at 3, the first two requests wait here and the third wakes them; later ones
    // pass straight through. At 0 nobody waits. The time limit lets a request go on when the
    // others never come.
    if (++arrived_ == together_) allArrived_.notify_all();
    if (arrived_ < together_)
      allArrived_.wait_for(lock, std::chrono::seconds(10), [this] { return arrived_ >= together_; });
  }
  const std::string& request = c.Request();
  const std::size_t folderStart = request.find("/esp/") + 5;
  const std::string folder = request.substr(folderStart, request.find('/', folderStart) - folderStart);
  const std::string range = Header(request, "Range");
  const std::string ifRange = Header(request, "If-Range");
  Reply reply;
  std::string book;
  std::string etag;
  {
    // Book and tag are copied under one lock, so a ChangeBook during the reply cannot mix an old
    // body with a new tag.
    std::lock_guard lock(mutex_);
    auto& script = scripts_[folder];
    const std::size_t n = served_[folder]++;
    // The last entry repeats: with two replies scripted, the third request gets the second one
    // again. A folder without a script serves the whole book.
    reply = script.empty() ? Reply::Whole : script[std::min(n, script.size() - 1)];
    requests_.push_back(folder + " " + range + " " + ifRange);
    book = book_;
    etag = etag_;
  }
  // `now` includes this request, so with a limit of 2 the third at once is refused. It has already
  // been recorded and has used up a script entry.
  if (const int most = refuseBeyond_; most > 0 && now > most) {
    {
      std::unique_lock lock(mutex_);
      refusalsReleased_.wait_for(lock, std::chrono::seconds(10), [this] { return !refusalsHeld_; });
    }
    ++turnedAway_;
    Status(c, "503 Service Unavailable", answering);
    return;
  }
  const std::string self = "/edu_product/esp/" + folder + "/b.pkg/pdf.pdf";
  std::optional<std::uint64_t> asked;
  // Parsing stops at the dash: "bytes=5000-" gives 5000, and an end position would be ignored.
  if (range.rfind("bytes=", 0) == 0) asked = std::stoull(range.substr(6));
  const bool ifRangeHolds = ifRange == etag || ifRange == kModified;

  std::string validators = "ETag: " + etag + "\r\nLast-Modified: " + kModified + "\r\n";
  if (reply == Reply::WholeNoTag || reply == Reply::CutNoTag) validators.clear();
  if (reply == Reply::CutWeakTag) validators = "ETag: W/" + etag + "\r\nLast-Modified: " + kModified + "\r\n";
  // A server that gave a book its date alone gives its ranges the same.
  if (reply == Reply::CutDateOnly || (reply == Reply::Range && ifRange == kModified))
    validators = "Last-Modified: " + kModified + "\r\n";
  // The same time as the Date header. By HTTP's rules such a date is too fresh to prove that two
  // replies carry the same bytes.
  if (reply == Reply::CutFreshDate) validators = "Last-Modified: " + kDate + "\r\n";
  const std::string headers = "Content-Type: application/pdf\r\nDate: " + kDate + "\r\n" + validators;
  auto partial = [&](std::uint64_t from, std::uint64_t last, std::uint64_t total, const std::string& extra,
                     const std::string& body) {
    Send(c, "206 Partial Content",
         headers + extra + "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(last) + "/" +
             std::to_string(total) + "\r\n",
         body, true, answering);
  };
  const std::uint64_t size = book.size();

  switch (reply) {
    case Reply::Status503: Status(c, "503 Service Unavailable", answering); break;
    case Reply::Status429: Status(c, "429 Too Many Requests", answering); break;
    case Reply::Status404: Status(c, "404 Not Found", answering); break;
    case Reply::Unsatisfiable: Status(c, "416 Range Not Satisfiable", answering); break;
    case Reply::Html: Send(c, "200 OK", "Content-Type: text/html\r\n", kHtml, true, answering); break;
    case Reply::RedirectHttp:
      Send(c, "302 Found", "Location: http://127.0.0.1:1" + self + "\r\n", "", true, answering);
      break;
    case Reply::RedirectLoop: Send(c, "302 Found", "Location: " + self + "\r\n", "", true, answering); break;
    // The length is right and only the last six bytes, the place of the end mark, are overwritten,
    // so a size check alone does not notice.
    case Reply::Damaged:
      Send(c, "200 OK", headers, book.substr(0, size - kEnd.size()) + std::string(kEnd.size(), '\n'), true, answering);
      break;
    case Reply::Range:
    case Reply::RangeShort:
      // For a 20000-byte book asked from 5000, Range sends 5000-19999 and RangeShort 5000-14999. A
      // stale If-Range or a start past the end gets the whole book.
      if (asked && ifRangeHolds && *asked < size) {
        const std::uint64_t last = reply == Reply::RangeShort ? std::min(size - 1, *asked + 9999) : size - 1;
        partial(*asked, last, size, "", book.substr(*asked, last - *asked + 1));
      } else {
        Send(c, "200 OK", headers, book, true, answering);
      }
      break;
    case Reply::RangeOtherTotal:
    case Reply::RangeLongLength:
    case Reply::RangeNewTag:
      if (!asked) {
        Send(c, "200 OK", headers, book, true, answering);
      } else if (reply == Reply::RangeOtherTotal) {
        // A 20000-byte book is passed off as 15000 bytes long, so the total contradicts what the
        // client was told before.
        const std::uint64_t total = size * 3 / 4;
        partial(*asked, total - 1, total, "", book.substr(*asked, total - *asked));
      } else if (reply == Reply::RangeLongLength) {
        // Content-Length counts the 20000 surplus bytes too, so it disagrees with Content-Range.
        partial(*asked, size - 1, size, "", book.substr(*asked) + std::string(20000, 'x'));
      } else {
        partial(*asked, size - 1, size, "ETag: \"v2\"\r\n", std::string(size - *asked, 'Z'));
      }
      break;
    case Reply::RangeWrongStart: {
      // The range starts 1000 bytes later than asked, which would leave a gap in a file that
      // appended it.
      const std::uint64_t from = asked.value_or(0) + 1000;
      partial(from, size - 1, size, "", book.substr(from));
      break;
    }
    default: {
      // A reply without a case of its own is cut, unless it is named here.
      const bool cut = reply != Reply::Whole && reply != Reply::WholeNoTag && reply != Reply::RangeIgnored;
      Send(c, "200 OK", headers, book, !cut, answering);
    }
  }
  // Covers replies for which Send never reached a last piece, such as a redirect's empty body or a
  // client that hung up; otherwise the flag makes this a no-op.
  Answered(answering);
}

// Once the last piece of a reply is on its way: the client cannot have it,
// and start its next download, any sooner.
void BookServer::Answered(bool& answering) {
  if (answering) --atOnce_;
  answering = false;
}

// A body announced whole; `complete` false sends only its first half and
// drops the connection.
void BookServer::Send(ScriptedTlsServer::Connection& c, const std::string& status, const std::string& headers,
                      const std::string& body, bool complete, bool& answering) {
  c.Send("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n");
  const std::size_t end = complete ? body.size() : body.size() / 2;
  const auto start = std::chrono::steady_clock::now();
  // Under a rate, pieces of about 5 ms each: a client that measures the
  // rate over a fraction of a second sees it, not the pieces.
  std::size_t most = 16384;
  // The slower rate decides, as `most` carries over: 1000000 bytes a second gives pieces of 5000,
  // then 400000 gives 2000.
  for (const double rate : {connectionRate_.load(), lineRate_.load()})
    if (rate > 0) most = std::clamp<std::size_t>(static_cast<std::size_t>(rate / 200), 1024, most);
  for (std::size_t offset = 0; offset < end; offset += most) {
    const std::size_t piece = std::min(most, end - offset);
    Throttle(c, start, offset, piece);
    if (offset + piece == end) Answered(answering);
    if (!c.Send(std::string_view(body).substr(offset, piece))) return;
    sent_ += piece;
    if (pace_.load().count() > 0) c.Pause(pace_);
  }
  // A cut reply skips the clean close, so the client sees the connection break off.
  if (complete) c.CloseCleanly();
}

void BookServer::Throttle(ScriptedTlsServer::Connection& c, std::chrono::steady_clock::time_point start,
                          std::size_t offset, std::size_t size) {
  using Seconds = std::chrono::duration<double>;
  // Due times count from the start of the body, so one late piece does not delay those after it.
  if (const double rate = connectionRate_; rate > 0)
    c.PauseUntil(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(offset / rate)));
  if (const double rate = lineRate_; rate > 0) {
    std::chrono::steady_clock::time_point due;
    {
      std::lock_guard lock(lineMutex_);
      // Connections book their turns on one shared line: at 1000000 bytes a second, two pieces of
      // 5000 booked together fall due after 5 and 10 ms. Taking the later of the two times keeps
      // an idle line from saving up credit. The wait itself happens outside the lock, so others
      // can book meanwhile.
      lineFree_ = std::max(lineFree_, std::chrono::steady_clock::now()) +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(size / rate));
      due = lineFree_;
    }
    c.PauseUntil(due);
  }
}

void BookServer::Status(ScriptedTlsServer::Connection& c, const std::string& status, bool& answering) {
  Send(c, status, "Content-Type: text/html\r\n", "<html>" + status + "</html>", true, answering);
}
