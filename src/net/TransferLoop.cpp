#include "TransferLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "ConnectionShare.h"
#include "ReplyHeadReader.h"
#include "StallClock.h"
#include "platform/CloseNotify.h"
#include "platform/TlsTrust.h"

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

// `connected`: a TLS session stood; `replied`: a reply's status line came.
TTransferEnd EndOfTransportError(CURLcode code, bool connected, bool replied) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return TTransferEnd::NotHttps;
    case CURLE_TOO_MANY_REDIRECTS: return TTransferEnd::TooManyRedirects;
    case CURLE_URL_MALFORMAT: return TTransferEnd::BadAddress;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return TTransferEnd::Untrusted;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TTransferEnd::Unresolved;
    case CURLE_COULDNT_CONNECT: return TTransferEnd::Unreachable;
    case CURLE_SSL_CONNECT_ERROR: return TTransferEnd::TlsFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING: return TTransferEnd::Cut;
    default:
      // Timeouts, resets and other codes are judged by how far the transfer got: the same reset is
      // a Cut after a status line and NoConnection before it.
      if (replied) return TTransferEnd::Cut;
      // The connect timeout strikes before any session stands.
      return connected ? TTransferEnd::NoConnection : TTransferEnd::Unreachable;
  }
}

}  // namespace

class TTransferLoop::Transfer {
 public:
  Transfer(const TTransferRequest& request, TReplySink& sink, TDone whenDone, const TFetchSettings& settings,
           TConnectionShare* share)
      : done(std::move(whenDone)),
        request_(request),
        sink_(sink),
        easy_(curl_easy_init()),
        url_(EncodeBlanks(request.Url)),
        stall_(settings.StallWindow, settings.StallBytes) {
    if (!easy_) throw std::bad_alloc();
    headers_ = curl_slist_append(nullptr, "Accept: */*");
    if (request.Coding == TBodyCoding::Identity) headers_ = curl_slist_append(headers_, "Accept-Encoding: identity");
    if (request.ResumeFrom > 0) {
      range_ = std::to_string(request.ResumeFrom) + "-";
      if (!request.IfRange.empty()) headers_ = curl_slist_append(headers_, ("If-Range: " + request.IfRange).c_str());
    }
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed here, not by libcurl, which would read a
    // redirect's whole body first to keep its connection: an endless one
    // would hold the transfer until the stall rule ended it.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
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
    if (request.OwnConnection) curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // "" offers every coding this libcurl decodes, whatever it was built
    // with (zlib alone on Windows).
    if (request.Coding == TBodyCoding::Decoded) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (share) curl_easy_setopt(e, CURLOPT_SHARE, share->Handle());
    platform::UseTlsTrust(e, settings.ExtraCaBundle);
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
      curl_off_t connectTime = 0;
      curl_easy_getinfo(easy_, CURLINFO_APPCONNECT_TIME_T, &connectTime);
      result.End = EndOfTransportError(code, connectTime > 0, headDelivered_ || head_.Status != 0);
      result.Detail = error_[0] != '\0' ? error_.data() : curl_easy_strerror(code);
    }
    result.Redirects = redirects_;
    return result;
  }

  // When the reply that ended the transfer was a redirect: its address
  // asked for instead, on `multi`; false when there is none to follow.
  bool FollowRedirect(CURLM* multi) {
    if (redirectTo_.empty()) return false;
    if (++redirects_ > kMaxRedirects) {
      redirectTo_.clear();
      abortedAs_ = TTransferEnd::TooManyRedirects;
      return false;
    }
    curl_multi_remove_handle(multi, easy_);
    // libcurl refuses an address whose scheme is not https (the transfer's
    // protocols), which the result then tells as a redirect's fault.
    url_ = EncodeBlanks(redirectTo_);
    redirectTo_.clear();
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_multi_add_handle(multi, easy_);
    return true;
  }

  // The transfer ended from outside (cancelled, stalled): what it got so far.
  TTransferResult Interrupted(TTransferEnd end) const {
    TTransferResult result;
    result.End = end;
    result.Head = head_;
    result.Received = received_;
    return result;
  }

  bool Stalled(Clock::time_point now) { return stall_.Stalled(now); }

  TDone done;

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    t->stall_.Arrived(bytes);
    const std::string_view line(data, bytes);
    // A new reply begins: after a redirect, or after "100 Continue".
    if (line.starts_with("HTTP/")) t->WatchConnection();
    t->reader_.Line(line);
    // A redirect's head is all of it that matters: the transfer ends here,
    // before its body, and goes on at the address it names.
    if ((line == "\r\n" || line == "\n") && t->reader_.Redirecting()) {
      t->redirectTo_ = ResolveAddress(t->url_, t->reader_.Location());
      // A Location that makes no address ends the transfer as libcurl
      // would have.
      if (t->redirectTo_.empty()) t->abortedAs_ = TTransferEnd::BadAddress;
      return 0;
    }
    return bytes;
  }

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    t->stall_.Arrived(bytes);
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

  // The connection a reply comes on, to see later how it ended.
  void WatchConnection() { closeNotify_.Watch(easy_); }

  bool EndUnproven() const { return reader_.EndsWithTheConnection() && !closeNotify_.Received(); }

  // Decides, once, whether the reply's body is wanted at all.
  bool DeliverHead() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    head_.Status = status;
    // A 206 only answers a range the program asked for itself, and only
    // with exactly the bytes it asked for.
    const bool wanted =
        status == 200 || (status == 206 && request_.ResumeFrom > 0 && head_.AnswersRangeFrom(request_.ResumeFrom));
    if (!wanted) {
      abortedAs_ = TTransferEnd::BadStatus;
      return false;
    }
    // A coded body's length is no measure of what it decodes to: that is
    // counted as it arrives.
    if (!head_.Encoded() && head_.ContentLength.value_or(0) > request_.MaxBody) {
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

  TTransferRequest request_;
  TReplySink& sink_;
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string url_;
  std::string range_;
  std::array<char, CURL_ERROR_SIZE> error_{};

  TReplyHeadReader reader_;
  TReplyHead& head_ = reader_.Head();
  platform::TCloseNotifyWatch closeNotify_;
  bool headDelivered_ = false;
  std::optional<TTransferEnd> abortedAs_;
  std::exception_ptr sinkError_;
  std::uint64_t received_ = 0;
  std::string redirectTo_;  // where the reply that ended the transfer points
  long redirects_ = 0;

  TStallClock stall_;
};

void TCancelSource::Cancel() {
  // Set before the list is walked: a loop that attaches too late to be in it still finds the flag
  // through Cancelled().
  cancelled_ = true;
  // Held while the loops are woken, so a loop's destructor waits in Detach and its multi handle
  // outlives the wakeup.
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
  // Attached after the check above: a constructor that throws runs no destructor, and the source
  // would keep a dangling pointer.
  if (cancelSource_) cancelSource_->Attach(this);
}

TTransferLoop::~TTransferLoop() {
  // Detached first, so that no Cancel from the source reaches a multi handle being torn down. The
  // easy handles then leave the multi handle before either is cleaned up. Transfers still held
  // here are dropped without a call to `done`.
  if (cancelSource_) cancelSource_->Detach(this);
  for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
  curl_multi_cleanup(multi_);
}

void TTransferLoop::Start(const TTransferRequest& request, TReplySink& sink, TDone done) {
  // After a cancel, `done` runs before Start returns, and the sink is not touched.
  if (Cancelled()) {
    TTransferResult result;
    result.End = TTransferEnd::Cancelled;
    done(result);
    return;
  }
  auto transfer = std::make_unique<Transfer>(request, sink, std::move(done), settings_, share_);
  CURL* easy = transfer->Easy();
  // Keyed by easy handle, which is what libcurl's messages name when a transfer ends.
  transfers_.emplace(easy, std::move(transfer));
  curl_multi_add_handle(multi_, easy);
}

TTransferLoop::TTimer TTransferLoop::After(std::chrono::milliseconds delay, std::function<void()> task) {
  timers_.emplace(Clock::now() + delay, std::pair{++lastTimer_, std::move(task)});
  return lastTimer_;
}

void TTransferLoop::Forget(TTimer timer) {
  const auto it =
      std::find_if(timers_.begin(), timers_.end(), [timer](const auto& entry) { return entry.second.first == timer; });
  if (it != timers_.end()) timers_.erase(it);
}

bool TTransferLoop::Cancelled() const { return cancelled_.load() || (cancelSource_ && cancelSource_->Cancelled()); }

void TTransferLoop::Cancel() {
  // The flag comes before the wakeup, so the loop finds it set when curl_multi_poll returns early,
  // instead of sleeping out its timeout.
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
    for (auto& [transfer, code] : ended)
      if (!transfer->FollowRedirect(multi_)) Finish(transfer, transfer->Result(code));

    CheckStalls();
    RunDueTimers();
    if (transfers_.empty() && timers_.empty()) break;
    curl_multi_poll(multi_, nullptr, 0, PollTimeout(), nullptr);
  }
}

// Takes the transfer out of libcurl and the map, destroys it, and only then calls `done`, which
// may therefore start another transfer or dispose of the sink. `result` must not live inside the
// transfer, and Result has to be taken before, while the easy handle still exists.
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

// Ends the transfers as Cancelled and runs the timers without waiting for their time. It loops
// because callbacks may add work: a Start now reports Cancelled at once, and a new timer is run
// here too, so a task must stop re-arming itself once the loop is cancelled.
void TTransferLoop::CancelEverything() {
  while (!transfers_.empty() || !timers_.empty()) {
    if (!transfers_.empty()) {
      Transfer* transfer = transfers_.begin()->second.get();
      Finish(transfer, transfer->Interrupted(TTransferEnd::Cancelled));
      continue;
    }
    RunFirstTimer();
  }
}

void TTransferLoop::CheckStalls() {
  const Clock::time_point now = Clock::now();
  // Finish erases from transfers_ and `done` may add to it, so the stalled ones are gathered
  // before any is finished.
  std::vector<Transfer*> stalled;
  for (auto& [easy, transfer] : transfers_)
    if (transfer->Stalled(now)) stalled.push_back(transfer.get());
  for (Transfer* transfer : stalled) Finish(transfer, transfer->Interrupted(TTransferEnd::Stalled));
}

void TTransferLoop::RunDueTimers() {
  // Read once: a timer that a task adds with a positive delay falls after this moment and waits
  // for the next round, so transfers get their turn in between.
  const Clock::time_point now = Clock::now();
  while (!timers_.empty() && timers_.begin()->first <= now) RunFirstTimer();
}

void TTransferLoop::RunFirstTimer() {
  // Out of the list before it runs: the task may add timers of its own.
  std::function<void()> task = std::move(timers_.begin()->second.second);
  timers_.erase(timers_.begin());
  task();
}

// The shortest of the waits that matter: the longest poll, a twentieth of the stall window,
// libcurl's own timer and our first timer. A window of 60 s would allow 3 s, so the 1 s limit
// holds; a window of 2 s gives 100 ms. The floor of 5 ms keeps a tiny window from spinning the
// loop.
int TTransferLoop::PollTimeout() const {
  Clock::duration wait = kLongestPoll;
  if (!transfers_.empty()) {
    wait = std::min<Clock::duration>(
        wait, std::max<Clock::duration>(settings_.StallWindow / 20, std::chrono::milliseconds(5)));
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    // A negative value means libcurl has no timer set.
    if (curlWait >= 0) wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(curlWait));
  }
  if (!timers_.empty())
    wait = std::min<Clock::duration>(
        wait, std::max<Clock::duration>(timers_.begin()->first - Clock::now(), Clock::duration::zero()));
  // Rounded up: 0.4 ms cut down to 0 would make the loop spin until the timer is due.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

}  // namespace net
