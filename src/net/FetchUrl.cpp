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
  MemorySink(std::size_t padding, const TFetchHooks& hooks, TWaiter& waiter)
      : padding_(padding), hooks_(hooks), waiter_(waiter) {}

  bool Head(const TReplyHead& head) override {
    // Room for the whole body at once: growing a buffer of megabytes step by
    // step costs more than receiving it.
    if (head.ContentLength) body_.reserve(static_cast<std::size_t>(*head.ContentLength) + padding_);
    return true;
  }

  bool Body(const char* data, std::size_t size) override {
    body_.append(data, size);
    if (hooks_.Progress) waiter_.Post([this, total = body_.size()] { hooks_.Progress(total); });
    return true;
  }

  std::string& Contents() { return body_; }

 private:
  std::size_t padding_;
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
    sink.emplace(padding, hooks, waiter);
    TTransferRequest request;
    request.Url = Url;
    request.MaxBody = settings.MaxTextBody;
    loop.Start(request, *sink, [&](const TTransferResult& result) {
      if (result.End != TTransferEnd::Complete) return;
      body = std::move(sink->Contents());
      body->reserve(body->size() + padding);
    });
  });
  return body;
}

}  // namespace net
