#pragma once
// The window's way of waiting for a transfer: its message loop keeps
// running, so the list, the preview and every handler stay live, and a
// handler may start a transfer of its own inside the wait.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "net/Waiter.h"

class TMessageWaiter final : public net::TWaiter {
 public:
  // Tasks arrive as `message` to `window`, whose procedure hands that
  // message to RunPosted. `preTranslate` sees every other message first, as
  // the program's own loop lets it, and may take it.
  void Attach(HWND window, UINT message, std::function<bool(MSG&)> preTranslate);

  void Post(std::function<void()> task) override;
  // A request to end the program that comes meanwhile is held until the
  // transfer is over, then passed on to the loop outside.
  void WaitUntil(const std::function<bool()>& done) override;
  void RunPosted();

 private:
  HWND window_ = nullptr;
  std::function<bool(MSG&)> preTranslate_;
  UINT message_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};
