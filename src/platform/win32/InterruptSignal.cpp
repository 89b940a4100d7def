#include "platform/InterruptSignal.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> raised{false};

// The system runs this on a thread of its own for each event. A request
// that finds one already noted goes on to the default handler, which ends
// the program. Closing the console window is left to the default too: the
// system ends the program soon after any handler returns.
BOOL WINAPI Note(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return raised.exchange(true) ? FALSE : TRUE;
}

}  // namespace

TInterruptSignal::TInterruptSignal() { SetConsoleCtrlHandler(&Note, TRUE); }

TInterruptSignal::~TInterruptSignal() { SetConsoleCtrlHandler(&Note, FALSE); }

bool TInterruptSignal::Raised() { return raised.load(); }

}  // namespace platform
