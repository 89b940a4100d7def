#pragma once
// Ctrl+C asks the program to stop cleanly: on Linux SIGINT and SIGTERM, on
// Windows the console's Ctrl+C and Ctrl+Break. The handler only notes the
// request; whoever runs the work looks at Raised() from time to time and
// winds down. A second request ends the program at once.

namespace platform {

class TInterruptSignal {
 public:
  TInterruptSignal();   // takes over the requests
  ~TInterruptSignal();  // gives them back
  TInterruptSignal(const TInterruptSignal&) = delete;
  TInterruptSignal& operator=(const TInterruptSignal&) = delete;

  static bool Raised();
};

}  // namespace platform
