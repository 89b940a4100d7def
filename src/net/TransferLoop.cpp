#include "TransferLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <utility>

#include "CloseNotice.h"
#include "ConnectionShare.h"
#include "TrustStore.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";
constexpr long kMaxRedirects = 10;
// libcurl reads this much at a time; the sink still sees blocks of at most
// ReadBlockSize. Small reads cost a third of the throughput on a fast link.
constexpr long kReceiveBufferSize = 64L * 1024;
// The loop looks at the stall rule at least this often.
constexpr std::chrono::milliseconds kLongestPoll{1000};

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
    if (HasPrefixNoCase(text.substr(at), part)) return true;
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> ReadUnsigned(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// "bytes 100-199/200" or "bytes 100-199/*".
void ReadContentRange(std::string_view value, TReplyHead& head) {
  if (!HasPrefixNoCase(value, "bytes ")) return;
  value.remove_prefix(6);
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return;
  head.RangeStart = ReadUnsigned(Trim(value.substr(0, dash)));
  head.RangeTotal = ReadUnsigned(Trim(value.substr(slash + 1)));
}

TTransferEnd EndOfTransportError(CURLcode code, bool replyStarted) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_URL_MALFORMAT: return TTransferEnd::NotAllowed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return TTransferEnd::Untrusted;
    case CURLE_PARTIAL_FILE: return TTransferEnd::Cut;
    default: return replyStarted ? TTransferEnd::Cut : TTransferEnd::NoConnection;
  }
}

}  // namespace

std::optional<std::uint64_t> TReplyHead::ResourceLength() const { return Status == 206 ? RangeTotal : ContentLength; }

std::string TReplyHead::Validator() const { return !ETag.empty() ? ETag : LastModified; }

std::string EncodeBlanks(const std::string& url) {
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

// One request on its easy handle: the reply's head as it arrives, the body
// handed to the sink, and the bytes counted for the stall rule.
class TTransferLoop::Transfer {
 public:
  Transfer(const TTransferRequest& request, TReplySink& sink, TDone whenDone, const TFetchSettings& settings,
           TConnectionShare* share)
      : done(std::move(whenDone)),
        request_(request),
        sink_(sink),
        easy_(curl_easy_init()),
        url_(EncodeBlanks(request.Url)),
        started_(Clock::now()),
        bucket_(std::max<Clock::duration>(settings.StallWindow / 60, std::chrono::milliseconds(1))) {
    if (!easy_) throw std::bad_alloc();
    headers_ = curl_slist_append(nullptr, "Accept: */*");
    if (request.ResumeFrom > 0) {
      range_ = std::to_string(request.ResumeFrom) + "-";
      if (!request.IfRange.empty()) headers_ = curl_slist_append(headers_, ("If-Range: " + request.IfRange).c_str());
    }
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.ConnectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_.data());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    if (!range_.empty()) curl_easy_setopt(e, CURLOPT_RANGE, range_.c_str());
    if (share) curl_easy_setopt(e, CURLOPT_SHARE, share->Handle());
    UseTrustStore(e, settings.ExtraCaBundle);
  }

  ~Transfer() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* Easy() const { return easy_; }

  TTransferResult Result(CURLcode code) {
    TTransferResult result;
    if (code == CURLE_OK && !abortedAs_ && !headDelivered_) DeliverHead();
    result.Head = head_;
    result.Received = received_;
    if (abortedAs_) {
      result.End = *abortedAs_;
      result.Error = sinkError_;
    } else if (code == CURLE_OK) {
      result.End = EndUnproven() ? TTransferEnd::Cut : TTransferEnd::Complete;
    } else {
      result.End = EndOfTransportError(code, headDelivered_ || head_.Status != 0);
      result.Detail = error_[0] != '\0' ? error_.data() : curl_easy_strerror(code);
    }
    return result;
  }

  // The transfer ended from outside (cancelled, stalled): what it got so far.
  TTransferResult Interrupted(TTransferEnd end) const {
    TTransferResult result;
    result.End = end;
    result.Head = head_;
    result.Received = received_;
    return result;
  }

  // Whether fewer than the rule's bytes arrived in the last window.
  bool Stalled(Clock::time_point now, const TFetchSettings& settings) {
    if (now - started_ < settings.StallWindow) return false;
    const Clock::time_point windowStart = now - settings.StallWindow;
    while (samples_.size() >= 2 && samples_[1].first <= windowStart) samples_.pop_front();
    const std::uint64_t before =
        !samples_.empty() && samples_.front().first <= windowStart ? samples_.front().second : 0;
    return arrived_ - before < settings.StallBytes;
  }

  TDone done;

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    t->Arrived(bytes);
    t->ReadHeaderLine(std::string_view(data, bytes));
    return bytes;
  }

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    t->Arrived(bytes);
    // The body of a redirect that libcurl follows is nobody's business.
    if (t->redirecting_) return bytes;
    if (!t->headDelivered_ && !t->DeliverHead()) return 0;
    if (t->received_ + bytes > t->request_.MaxBody) {
      t->abortedAs_ = TTransferEnd::TooLarge;
      return 0;
    }
    for (std::size_t offset = 0; offset < bytes; offset += ReadBlockSize) {
      const std::size_t block = std::min(ReadBlockSize, bytes - offset);
      try {
        if (!t->sink_.Body(data + offset, block)) {
          t->abortedAs_ = TTransferEnd::Refused;
          return 0;
        }
      } catch (...) {
        t->sinkError_ = std::current_exception();
        t->abortedAs_ = TTransferEnd::SinkFailed;
        return 0;
      }
      t->received_ += block;
    }
    return bytes;
  }

  void ReadHeaderLine(std::string_view line) {
    if (HasPrefixNoCase(line, "HTTP/")) {
      // A new reply begins: after a redirect, or after "100 Continue".
      head_ = TReplyHead();
      redirecting_ = false;
      chunked_ = false;
      http1_ = HasPrefixNoCase(line, "HTTP/1.");
      WatchConnection();
      const std::size_t space = line.find(' ');
      if (space != std::string_view::npos)
        head_.Status = static_cast<long>(ReadUnsigned(line.substr(space + 1, 3)).value_or(0));
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    auto is = [&](std::string_view wanted) { return name.size() == wanted.size() && HasPrefixNoCase(name, wanted); };
    if (is("Content-Length"))
      head_.ContentLength = ReadUnsigned(value);
    else if (is("Content-Range"))
      ReadContentRange(value, head_);
    else if (is("ETag"))
      head_.ETag = std::string(value);
    else if (is("Last-Modified"))
      head_.LastModified = std::string(value);
    else if (is("Transfer-Encoding"))
      chunked_ = ContainsNoCase(value, "chunked");
    else if (is("Location") && head_.Status >= 300 && head_.Status < 400)
      redirecting_ = true;
  }

  // The connection a reply comes on, to see later how it ended.
  void WatchConnection() {
    const curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session &&
        session->backend == CURLSSLBACKEND_OPENSSL)
      closeNotice_ = CloseNoticeOf(session->internals);
  }

  // HTTP/1 without a length or chunks: the body runs until the connection
  // ends, and only TLS's close_notify tells an end from a cut.
  bool EndUnproven() const {
    return http1_ && !head_.ContentLength && !chunked_ && !(closeNotice_ && closeNotice_->load());
  }

  // Decides, once, whether the reply's body is wanted at all.
  bool DeliverHead() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    head_.Status = status;
    // A 206 only answers a range the program asked for itself, and only from
    // where it asked.
    const bool wanted = status == 200 || (status == 206 && request_.ResumeFrom > 0 &&
                                          head_.RangeStart.value_or(0) == request_.ResumeFrom);
    if (!wanted) {
      abortedAs_ = TTransferEnd::BadStatus;
      return false;
    }
    if (head_.ContentLength.value_or(0) > request_.MaxBody) {
      abortedAs_ = TTransferEnd::TooLarge;
      return false;
    }
    headDelivered_ = true;
    try {
      if (sink_.Head(head_)) return true;
      abortedAs_ = TTransferEnd::Refused;
    } catch (...) {
      sinkError_ = std::current_exception();
      abortedAs_ = TTransferEnd::SinkFailed;
    }
    return false;
  }

  // Keeps the running count of every byte received, in buckets of a sixtieth
  // of the window: the count at a bucket's last arrival stands for the whole
  // bucket, which can only make the rule later, never wrongly earlier.
  void Arrived(std::size_t bytes) {
    const Clock::time_point now = Clock::now();
    arrived_ += bytes;
    if (samples_.empty() || now - bucketStart_ >= bucket_) {
      samples_.emplace_back(now, arrived_);
      bucketStart_ = now;
    } else {
      samples_.back() = {now, arrived_};
    }
  }

  TTransferRequest request_;
  TReplySink& sink_;
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string url_;
  std::string range_;
  std::array<char, CURL_ERROR_SIZE> error_{};

  TReplyHead head_;
  bool redirecting_ = false;
  bool chunked_ = false;
  bool http1_ = false;
  TCloseNotice closeNotice_;
  bool headDelivered_ = false;
  std::optional<TTransferEnd> abortedAs_;
  std::exception_ptr sinkError_;
  std::uint64_t received_ = 0;

  Clock::time_point started_;
  Clock::duration bucket_;
  Clock::time_point bucketStart_;
  std::uint64_t arrived_ = 0;
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

void TCancelSource::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(mutex_);
  for (TTransferLoop* loop : loops_) loop->Cancel();
}

void TCancelSource::Attach(TTransferLoop* loop) {
  std::lock_guard lock(mutex_);
  loops_.push_back(loop);
}

void TCancelSource::Detach(TTransferLoop* loop) {
  std::lock_guard lock(mutex_);
  loops_.erase(std::remove(loops_.begin(), loops_.end(), loop), loops_.end());
}

TTransferLoop::TTransferLoop(const TFetchSettings& settings, TConnectionShare* share, TCancelSource* cancel)
    : settings_(settings), share_(share), cancelSource_(cancel), multi_(curl_multi_init()) {
  if (!multi_) throw std::bad_alloc();
  if (cancelSource_) cancelSource_->Attach(this);
}

TTransferLoop::~TTransferLoop() {
  if (cancelSource_) cancelSource_->Detach(this);
  for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  curl_multi_cleanup(multi_);
}

void TTransferLoop::Start(const TTransferRequest& request, TReplySink& sink, TDone done) {
  if (Cancelled()) {
    TTransferResult result;
    result.End = TTransferEnd::Cancelled;
    done(result);
    return;
  }
  auto transfer = std::make_unique<Transfer>(request, sink, std::move(done), settings_, share_);
  CURL* easy = transfer->Easy();
  transfers_.emplace(easy, std::move(transfer));
  curl_multi_add_handle(multi_, easy);
}

void TTransferLoop::After(std::chrono::milliseconds delay, std::function<void()> task) {
  timers_.emplace(Clock::now() + delay, std::move(task));
}

bool TTransferLoop::Cancelled() const { return cancelled_.load() || (cancelSource_ && cancelSource_->Cancelled()); }

void TTransferLoop::Cancel() {
  cancelled_ = true;
  curl_multi_wakeup(multi_);
}

void TTransferLoop::Run() {
  while (!transfers_.empty() || !timers_.empty()) {
    if (Cancelled()) {
      CancelEverything();
      return;
    }
    int running = 0;
    curl_multi_perform(multi_, &running);

    std::vector<std::pair<Transfer*, CURLcode>> ended;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto it = transfers_.find(message->easy_handle);
      if (it != transfers_.end()) ended.emplace_back(it->second.get(), message->data.result);
    }
    for (auto& [transfer, code] : ended) Finish(transfer, transfer->Result(code));

    CheckStalls();
    RunDueTimers();
    if (transfers_.empty() && timers_.empty()) break;
    curl_multi_poll(multi_, nullptr, 0, PollTimeout(), nullptr);
  }
}

void TTransferLoop::Finish(Transfer* transfer, const TTransferResult& result) {
  CURL* easy = transfer->Easy();
  curl_multi_remove_handle(multi_, easy);
  const auto it = transfers_.find(easy);
  std::unique_ptr<Transfer> owned = std::move(it->second);
  transfers_.erase(it);
  TDone done = std::move(owned->done);
  owned.reset();
  done(result);
}

void TTransferLoop::CancelEverything() {
  while (!transfers_.empty() || !timers_.empty()) {
    if (!transfers_.empty()) {
      Transfer* transfer = transfers_.begin()->second.get();
      Finish(transfer, transfer->Interrupted(TTransferEnd::Cancelled));
      continue;
    }
    std::function<void()> task = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    task();
  }
}

void TTransferLoop::CheckStalls() {
  const Clock::time_point now = Clock::now();
  std::vector<Transfer*> stalled;
  for (auto& [easy, transfer] : transfers_)
    if (transfer->Stalled(now, settings_)) stalled.push_back(transfer.get());
  for (Transfer* transfer : stalled) Finish(transfer, transfer->Interrupted(TTransferEnd::Stalled));
}

void TTransferLoop::RunDueTimers() {
  const Clock::time_point now = Clock::now();
  while (!timers_.empty() && timers_.begin()->first <= now) {
    std::function<void()> task = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    task();
  }
}

int TTransferLoop::PollTimeout() const {
  Clock::duration wait = kLongestPoll;
  if (!transfers_.empty()) {
    wait = std::min<Clock::duration>(
        wait, std::max<Clock::duration>(settings_.StallWindow / 20, std::chrono::milliseconds(5)));
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    if (curlWait >= 0) wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(curlWait));
  }
  if (!timers_.empty())
    wait = std::min<Clock::duration>(
        wait, std::max<Clock::duration>(timers_.begin()->first - Clock::now(), Clock::duration::zero()));
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

}  // namespace net
