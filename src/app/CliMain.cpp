#include <curl/curl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "BuildSettings.h"
#include "ServiceBeside.h"
#include "cli/Cli.h"
#include "platform/InterruptSignal.h"

namespace {

// A pipe whose reader has ended reports an error condition to poll: the
// run need not wait for its next line to learn that nobody reads it.
bool StandardOutputClosed() {
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  return ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

// 0 when standard output is no terminal.
int TerminalColumns() {
  if (!::isatty(STDOUT_FILENO)) return 0;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit then fails the write, which is reported, instead of
  // killing the program in the middle of a download.
  std::signal(SIGXFSZ, SIG_IGN);
  // A closed standard output ends the run through the commands, which keep
  // a download's partial file for later and leave no empty one behind; the
  // signal would end it between any two bytes.
  std::signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const platform::TInterruptSignal interrupt;

  // Installed beside the window, so its own folder leads to the same places.
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  cli::TCliContext context;
  context.CatalogueHost = CatalogueHost;
  context.ResourceHost = ResourceHost;
  context.Fetch.ExtraCaBundle = CaBundle;
  if (ServiceBesideProgram) {
    try {
      const TServiceAddress service = ReadServiceBeside(folder);
      context.CatalogueHost = context.ResourceHost = service.Host;
      context.Fetch.ExtraCaBundle = service.CaBundle;
    } catch (const std::exception& error) {
      std::cerr << error.what() << '\n';
      return 2;
    }
  }
  context.Places = DataPlacesFor(folder);
  context.TerminalColumns = TerminalColumns();
  context.Interrupted = &platform::TInterruptSignal::Raised;
  context.OutputClosed = &StandardOutputClosed;
  const int status = cli::RunCli(argc, argv, context, std::cout, std::cerr);
  curl_global_cleanup();
  return status;
}
