#include "BookServer.h"

#include "TestServer.h"

namespace {

const std::string kHtml = "<html><body>" + std::string(20000, 'x') + "</body></html>";

std::string Header(const std::string& request, const std::string& name) {
  const std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 4;
  return request.substr(from, request.find("\r\n", from) - from);
}

}  // namespace

std::string Pdf(std::size_t size) { return "%PDF-1.4\n" + TestServer::Pattern(size - 9); }

BookServer::BookServer(const std::filesystem::path& caFile, std::string book)
    : book_(std::move(book)), server_(caFile, [this](ScriptedTlsServer::Connection& c) { Serve(c); }) {}

void BookServer::Script(const std::string& folder, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[folder] = std::move(replies);
}

void BookServer::ChangeBook(std::string book, std::string etag) {
  std::lock_guard lock(mutex_);
  book_ = std::move(book);
  etag_ = std::move(etag);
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
  for (int most = mostAtOnce_; now > most && !mostAtOnce_.compare_exchange_weak(most, now);) {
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
    std::lock_guard lock(mutex_);
    auto& script = scripts_[folder];
    const std::size_t n = served_[folder]++;
    reply = script.empty() ? Reply::Whole : script[std::min(n, script.size() - 1)];
    requests_.push_back(folder + " " + range + " " + ifRange);
    book = book_;
    etag = etag_;
  }
  switch (reply) {
    case Reply::Status503: Status(c, "503 Service Unavailable", answering); break;
    case Reply::Status429: Status(c, "429 Too Many Requests", answering); break;
    case Reply::Status404: Status(c, "404 Not Found", answering); break;
    case Reply::Unsatisfiable: Status(c, "416 Range Not Satisfiable", answering); break;
    case Reply::Html: Send(c, "200 OK", "Content-Type: text/html\r\n", kHtml, true, answering); break;
    default: {
      std::uint64_t from = 0;
      if (reply == Reply::Range && range.rfind("bytes=", 0) == 0 && ifRange == etag)
        from = std::stoull(range.substr(6));
      std::string headers = "Content-Type: application/pdf\r\n";
      if (reply != Reply::WholeNoTag && reply != Reply::CutNoTag) headers += "ETag: " + etag + "\r\n";
      if (from > 0)
        headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(book.size() - 1) + "/" +
                   std::to_string(book.size()) + "\r\n";
      const bool cut = reply == Reply::CutHalfway || reply == Reply::CutNoTag;
      Send(c, from > 0 ? "206 Partial Content" : "200 OK", headers, book.substr(from), !cut, answering);
    }
  }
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
  for (std::size_t offset = 0; offset < end; offset += 16384) {
    const std::size_t piece = std::min<std::size_t>(16384, end - offset);
    if (offset + piece == end) Answered(answering);
    if (!c.Send(std::string_view(body).substr(offset, piece))) return;
    sent_ += piece;
    if (pace_.load().count() > 0) c.Pause(pace_);
  }
  if (complete) c.CloseCleanly();
}

void BookServer::Status(ScriptedTlsServer::Connection& c, const std::string& status, bool& answering) {
  Send(c, status, "Content-Type: text/html\r\n", "<html>" + status + "</html>", true, answering);
}
