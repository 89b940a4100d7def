#pragma once
// The window's way of waiting for a transfer: its own event loop keeps
// running, so the browser, the list and every handler stay live, and a
// handler may start a transfer of its own inside the wait.

#include <QObject>

#include "net/Waiter.h"

class TEventLoopWaiter final : public net::TWaiter {
 public:
  void Post(std::function<void()> task) override;
  void WaitUntil(const std::function<bool()>& done) override;

 private:
  // Posted tasks run in this object's thread, the window's, in the order
  // they were posted.
  QObject receiver_;
};
