#include "Waiter.h"

namespace net {

void TBlockingWaiter::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
}

void TBlockingWaiter::WaitUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      const auto posted = [this] { return !tasks_.empty(); };
      if (lookOut_)
        posted_.wait_for(lock, lookEvery_, posted);
      else
        posted_.wait(lock, posted);
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
    }
    // Outside the lock: the task may post, or wait for a transfer of its own.
    if (task) task();
    if (lookOut_) lookOut_();
  }
}

}  // namespace net
