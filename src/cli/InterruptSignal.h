#pragma once
// Ctrl+C (SIGINT) and SIGTERM ask the program to stop cleanly. The handler
// only notes the request; whoever runs the work looks at Raised() from time
// to time and winds down. A second Ctrl+C ends the program at once.

namespace cli {

class TInterruptSignal {
 public:
  TInterruptSignal();   // takes over both signals
  ~TInterruptSignal();  // gives them back
  TInterruptSignal(const TInterruptSignal&) = delete;
  TInterruptSignal& operator=(const TInterruptSignal&) = delete;

  static bool Raised();
};

}  // namespace cli
