#pragma once
// Holds a server's reply, on the server's thread, until the test has seen
// what it needs to and opens the gate; a gate opened stays open, so a
// test's end can open it for whatever still waits there.

#include <condition_variable>
#include <mutex>

class Gate {
 public:
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};
