#pragma once
// How the desktop's (or the shell's) program for a file's type took the
// file or folder the window handed it.

#include <functional>
#include <string>

enum class TOpenEnd {
  Opened,     // the program for the type took it
  NoProgram,  // the system has no program for the type
  Failed,     // the program, or the opener itself, failed
};

struct TOpenOutcome {
  TOpenEnd End = TOpenEnd::Failed;
  std::string Reason;  // UTF-8, for Failed
};

// Told how an opening ended: at once, or later on the window's thread.
using TOpenEnded = std::function<void(const TOpenOutcome& outcome)>;
