#include "FetchUrl.h"

#include <curl/curl.h>

#include <thread>
#include <vector>

namespace net {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

// Before any thread of ours touches libcurl.
void EnsureCurlGlobal() { static const CurlGlobal global; }

// A body of unknown size grows in pieces of this size, joined once it is
// whole: a buffer that doubles as it grows copies the body at every step and
// holds both copies while it does.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Collects a body in memory, telling the caller its running total.
class MemorySink final : public TReplySink {
 public:
  MemorySink(std::size_t padding, const TFetchHooks& hooks, TWaiter& waiter)
      : padding_(padding), hooks_(hooks), waiter_(waiter) {}

  bool Head(const TReplyHead& head) override {
    // Room for the whole body at once: growing a buffer of megabytes step by
    // step costs more than receiving it. A coded body's length is that of
    // its coded bytes, which tells nothing of the decoded size.
    if (head.ContentLength && !head.Encoded()) {
      body_.reserve(static_cast<std::size_t>(*head.ContentLength) + padding_);
      sized_ = true;
    }
    return true;
  }

  bool Body(const char* data, std::size_t size) override {
    if (sized_) {
      body_.append(data, size);
    } else {
      if (pieces_.empty() || pieces_.back().size() + size > kPieceSize) pieces_.emplace_back().reserve(kPieceSize);
      pieces_.back().append(data, size);
    }
    total_ += size;
    if (hooks_.Progress) waiter_.Post([this, total = total_] { hooks_.Progress(total); });
    return true;
  }

  // The whole body, with the padding behind it.
  std::string Take() {
    if (!sized_) {
      body_.reserve(total_ + padding_);
      // Each piece goes as soon as it is copied, so the body is held about
      // once, not twice, while it is joined.
      for (std::string& piece : pieces_) {
        body_ += piece;
        std::string().swap(piece);
      }
      pieces_.clear();
    }
    body_.reserve(body_.size() + padding_);
    return std::move(body_);
  }

 private:
  std::size_t padding_;
  const TFetchHooks& hooks_;
  TWaiter& waiter_;
  bool sized_ = false;
  std::string body_;
  std::vector<std::string> pieces_;
  std::size_t total_ = 0;
};

}  // namespace

void RunAside(const TFetchSettings& settings, const TFetchHooks& hooks,
              const std::function<void(TTransferLoop& loop, TWaiter& waiter)>& begin) {
  EnsureCurlGlobal();
  TBlockingWaiter blocking;
  TWaiter& waiter = hooks.Waiter ? *hooks.Waiter : blocking;
  // Set by the last task the worker posts, so every report posted before it
  // has run when the wait ends.
  bool over = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      TTransferLoop loop(settings, hooks.Share, hooks.Cancel);
      begin(loop, waiter);
      loop.Run();
    } catch (...) {
      failure = std::current_exception();
    }
    waiter.Post([&over] { over = true; });
  });
  waiter.WaitUntil([&over] { return over; });
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

std::optional<std::string> FetchUrl(const std::string& Url, std::size_t padding, const TFetchSettings& settings,
                                    const TFetchHooks& hooks) {
  std::optional<std::string> body;
  std::optional<MemorySink> sink;
  RunAside(settings, hooks, [&](TTransferLoop& loop, TWaiter& waiter) {
    sink.emplace(padding, hooks, waiter);
    TTransferRequest request;
    request.Url = Url;
    request.MaxBody = settings.MaxTextBody;
    request.Coding = settings.CompressText ? TBodyCoding::Decoded : TBodyCoding::Identity;
    loop.Start(request, *sink, [&](const TTransferResult& result) {
      if (result.End == TTransferEnd::Complete) body = sink->Take();
    });
  });
  return body;
}

}  // namespace net
