#include "platform/InterruptSignal.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<bool> raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

struct sigaction previousInt {};
struct sigaction previousTerm {};

void Note(int) { raised.store(true); }

}  // namespace

TInterruptSignal::TInterruptSignal() {
  struct sigaction action {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  // The default comes back after the first signal, so a second one ends a
  // program that takes too long to wind down.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

TInterruptSignal::~TInterruptSignal() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

bool TInterruptSignal::Raised() { return raised.load(); }

}  // namespace platform
