#pragma once
// How a thread that asked for a transfer spends the time it takes. The
// transfer runs on a thread of its own and sends everything it reports back
// through the waiter, so the asking thread sees progress, and the end, in
// the order they happened and on its own thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace net {

class TWaiter {
 public:
  virtual ~TWaiter() = default;
  // Runs `task` on the waiting thread, soon and in the order posted. Safe to
  // call from any thread.
  virtual void Post(std::function<void()> task) = 0;
  // Runs the waiting thread's work, posted tasks included, until `done()`
  // holds. A posted task may start another transfer and wait for it inside.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
};

// For a thread that has nothing else to do while it waits: it only runs what
// is posted, and, when given a look-out, runs that too at least every
// `lookEvery` (for what cannot post, such as a signal handler's flag).
class TBlockingWaiter final : public TWaiter {
 public:
  TBlockingWaiter() = default;
  TBlockingWaiter(std::chrono::milliseconds lookEvery, std::function<void()> lookOut)
      : lookEvery_(lookEvery), lookOut_(std::move(lookOut)) {}

  void Post(std::function<void()> task) override;
  void WaitUntil(const std::function<bool()>& done) override;

 private:
  std::chrono::milliseconds lookEvery_{0};
  std::function<void()> lookOut_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace net
