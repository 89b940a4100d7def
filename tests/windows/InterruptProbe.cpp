// Run by interrupt-check.sh: takes over Ctrl+C and says so, says when the
// first Ctrl+C has been noted, and then waits for a second one to end it.

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/InterruptSignal.h"

namespace {

using namespace std::chrono_literals;

// Whether Ctrl+C was noted within `time`.
bool Interrupted(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (!platform::TInterruptSignal::Raised()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace

int main() {
  const platform::TInterruptSignal interrupt;
  std::cout << "ready" << std::endl;
  if (!Interrupted(20s)) {
    std::cout << "not interrupted" << std::endl;
    return 1;
  }
  std::cout << "interrupted" << std::endl;
  std::this_thread::sleep_for(20s);
  std::cout << "still running after a second Ctrl+C" << std::endl;
  return 1;
}
