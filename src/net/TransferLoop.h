#pragma once
// Runs transfers, any number at once, and timers on the thread that calls
// Run: libcurl's multi interface with our own stall rule and cancellation.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Transfer.h"

namespace net {

class TConnectionShare;
class TTransferLoop;

// Ends every loop attached to it, now and later: the window closing, Ctrl+C.
// Safe to use from any thread (not from a signal handler: it takes a lock).
class TCancelSource {
 public:
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

 private:
  friend class TTransferLoop;
  void Attach(TTransferLoop* loop);
  void Detach(TTransferLoop* loop);

  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::vector<TTransferLoop*> loops_;
};

class TTransferLoop {
 public:
  using TDone = std::function<void(const TTransferResult&)>;
  using TTimer = std::uint64_t;

  // `share` lets transfers reuse connections and TLS sessions of earlier
  // ones; `cancel` ends the loop from outside. Both may be null and must
  // outlive the loop.
  TTransferLoop(const TFetchSettings& settings, TConnectionShare* share = nullptr, TCancelSource* cancel = nullptr);
  ~TTransferLoop();
  TTransferLoop(const TTransferLoop&) = delete;
  TTransferLoop& operator=(const TTransferLoop&) = delete;

  // Starts a transfer whose body goes to `sink`; `done` runs on this loop's
  // thread once it has ended, and may start more. A loop that is cancelled
  // ends the transfer as Cancelled at once.
  void Start(const TTransferRequest& request, TReplySink& sink, TDone done);
  // Runs `task` on this loop's thread after `delay`, or at once when the
  // loop is cancelled meanwhile (whatever it starts then ends as Cancelled),
  // so nobody waits for a timer that will never come.
  TTimer After(std::chrono::milliseconds delay, std::function<void()> task);
  // Drops a timer that has not run yet; one that has run is no longer
  // known. A loop left with nothing else ends at once, not at that timer.
  void Forget(TTimer timer);
  std::size_t PendingTimers() const { return timers_.size(); }
  // Drives transfers and timers until none is left or the loop is cancelled.
  void Run();
  // From any thread: every running transfer ends as Cancelled, waiting
  // timers run at once, and Run returns soon.
  void Cancel();
  bool Cancelled() const;

 private:
  class Transfer;

  void Finish(Transfer* transfer, const TTransferResult& result);
  void CancelEverything();
  void RunDueTimers();
  void RunFirstTimer();
  void CheckStalls();
  int PollTimeout() const;

  TFetchSettings settings_;
  TConnectionShare* share_;
  TCancelSource* cancelSource_;
  void* multi_;  // CURLM*
  std::atomic<bool> cancelled_{false};
  std::map<void*, std::unique_ptr<Transfer>> transfers_;  // by easy handle
  std::multimap<std::chrono::steady_clock::time_point, std::pair<TTimer, std::function<void()>>> timers_;
  TTimer lastTimer_ = 0;
};

}  // namespace net
