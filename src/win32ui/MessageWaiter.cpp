/*
 * Queues tasks for the window's thread and runs a nested message loop until a condition holds. The
 * message sent by Post wakes that loop, which tests the condition again after each message.
 */
#include "MessageWaiter.h"

namespace {

// Shared by nested waits: the inner one posts the quit again, and the outer one takes it and holds
// it in turn.
bool quitPending = false;
int quitCode = 0;

}  // namespace

void TMessageWaiter::Attach(HWND window, UINT message, std::function<bool(MSG&)> preTranslate) {
  window_ = window;
  message_ = message;
  preTranslate_ = std::move(preTranslate);
}

void TMessageWaiter::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(window_, message_, 0, 0);
}

void TMessageWaiter::RunPosted() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the mutex released, so a task may itself call Post or RunPosted.
    task();
  }
}

void TMessageWaiter::WaitUntil(const std::function<bool()>& done) {
  // Not the message loop's own end: the program's end must not end the wait
  // before the transfer has.
  while (!done()) {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      quitPending = true;
      quitCode = static_cast<int>(message.wParam);
      continue;
    }
    if (preTranslate_ && preTranslate_(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (quitPending) PostQuitMessage(quitCode);
}
