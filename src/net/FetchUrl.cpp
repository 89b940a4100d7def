#include "FetchUrl.h"

#include <curl/curl.h>

#include <thread>

namespace net {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

// Before any thread of ours touches libcurl.
void EnsureCurlGlobal() { static const CurlGlobal global; }

// Collects a body in memory, telling the caller its running total.
class MemorySink final : public TReplySink {
 public:
  MemorySink(std::size_t padding, std::uint64_t maxBody, const TFetchHooks& hooks, TWaiter& waiter)
      : padding_(padding), maxBody_(maxBody), hooks_(hooks), waiter_(waiter) {}

  bool Head(const TReplyHead& head) override {
    // Room for the whole body at once: a buffer that grows as the body
    // comes copies it at every step and holds two copies while it does, and
    // fresh pages cost more than receiving them. A plain body's length says
    // how much; a coded one's says nothing of what it decodes to, so it gets
    // room for the most it may decode to, which takes memory only where the
    // body fills it.
    const std::uint64_t room = head.ContentLength && !head.Encoded() ? *head.ContentLength : maxBody_;
    body_.reserve(static_cast<std::size_t>(room) + padding_);
    return true;
  }

  bool Body(const char* data, std::size_t size) override {
    body_.append(data, size);
    if (hooks_.Progress) waiter_.Post([this, total = body_.size()] { hooks_.Progress(total); });
    return true;
  }

  // The whole body, with the padding behind it.
  std::string Take() {
    body_.reserve(body_.size() + padding_);
    return std::move(body_);
  }

 private:
  std::size_t padding_;
  std::uint64_t maxBody_;
  const TFetchHooks& hooks_;
  TWaiter& waiter_;
  std::string body_;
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
    sink.emplace(padding, settings.MaxTextBody, hooks, waiter);
    TTransferRequest request;
    request.Url = Url;
    request.MaxBody = settings.MaxTextBody;
    request.Coding = settings.CompressText ? TBodyCoding::Decoded : TBodyCoding::Identity;
    loop.Start(request, *sink, [&](const TTransferResult& result) {
      if (result.End == TTransferEnd::Complete) body = sink->Take();
      if (hooks.Failure) *hooks.Failure = CauseOf(result);
    });
  });
  return body;
}

}  // namespace net
