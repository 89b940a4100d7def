/*
 * Hands out the C++ streams unchanged and asks the system about standard output's descriptor
 * directly.
 */
#include "platform/StandardStreams.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

namespace platform {

std::ostream& StandardOutput() { return std::cout; }

std::ostream& StandardError() { return std::cerr; }

// A pipe whose reader has ended reports an error condition to poll.
bool StandardOutputClosed() {
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  // A timeout of 0 only looks and never waits.
  return ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

int TerminalColumns() {
  if (!::isatty(STDOUT_FILENO)) return 0;
  winsize size{};
  // A terminal that does not tell its width counts as 80 columns.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void ReportFailedWrites() {
  // With both signals ignored, the write itself fails with EFBIG or EPIPE.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
