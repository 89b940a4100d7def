#pragma once
// What the companion takes from the program it is built into and from the
// machine it runs on, so that its commands run the same in a test.

#include <functional>
#include <string>

#include "catalogue/DataPlaces.h"
#include "download/BookDownload.h"
#include "net/Transfer.h"

namespace cli {

struct TCliContext {
  std::string CatalogueHost;
  std::string ResourceHost;
  net::TFetchSettings Fetch;
  download::TRetryPolicy Retry;
  TDataPlaces Places;
  // The terminal's width when the output goes to one, where progress lines
  // are redrawn in place; 0 when it goes to a file or a pipe.
  int TerminalColumns = 0;
  // Whether the user has asked the program to stop (Ctrl+C).
  std::function<bool()> Interrupted = [] { return false; };
  // Whether whoever read standard output has gone (`| head -1` that has its
  // line), before a write there fails.
  std::function<bool()> OutputClosed = [] { return false; };
  // Whether the program is alone on a console window that closes when it
  // ends (started from Explorer), and how it waits for a key there.
  bool ConsoleOfItsOwn = false;
  std::function<void()> WaitForKeyPress = [] {};
};

// The exit statuses scripts can tell apart.
enum TExitStatus : int {
  ExitDone = 0,            // every book arrived or was there already
  ExitFailed = 1,          // some book, or the catalogue, could not be had
  ExitBadArguments = 2,    // nothing was done
  ExitInterrupted = 130,   // stopped by Ctrl+C, as shells report a SIGINT
  ExitOutputClosed = 141,  // standard output was closed, as shells report a SIGPIPE
};

}  // namespace cli
