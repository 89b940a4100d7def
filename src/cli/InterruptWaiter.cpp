/*
 * Runs posted tasks on the waiting thread until `done` holds, checking for an interrupt after each
 * task or timeout.
 */
#include "InterruptWaiter.h"

#include <chrono>

namespace cli {

void TInterruptWaiter::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
}

void TInterruptWaiter::WaitUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      posted_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !tasks_.empty(); });
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
    }
    // Runs with the mutex released, so a task may itself call Post without a deadlock.
    if (task) task();
    if (!cancel_.Cancelled() && interrupted_()) cancel_.Cancel();
  }
}

}  // namespace cli
