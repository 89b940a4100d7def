#pragma once
// Waits for a transfer running on a thread of its own, and ends it when the
// user interrupts: the signal handler cannot touch the transfer, so the
// waiting thread looks at the request every tenth of a second.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "net/TransferLoop.h"
#include "net/Waiter.h"

namespace cli {

class TInterruptWaiter final : public net::TWaiter {
 public:
  TInterruptWaiter(std::function<bool()> interrupted, net::TCancelSource& cancel)
      : interrupted_(std::move(interrupted)), cancel_(cancel) {}

  void Post(std::function<void()> task) override;
  void WaitUntil(const std::function<bool()>& done) override;

 private:
  std::function<bool()> interrupted_;
  net::TCancelSource& cancel_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace cli
