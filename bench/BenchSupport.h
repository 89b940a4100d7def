#pragma once
// What the network benchmarks share: the sample service's settings, timed
// child processes, and the spread of repeated figures.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

// service.env of a running sample service, as KEY -> value.
std::map<std::string, std::string> ReadServiceEnv(const std::filesystem::path& serviceDir);

struct ProcessRun {
  double seconds = 0;
  long maxRssKb = 0;
  bool ok = false;
};

// Runs a program to its end: wall time from fork to exit, and its peak
// resident memory.
ProcessRun RunProcess(std::vector<std::string> args);
// Runs a program to its end and returns what it wrote on standard output.
std::string OutputOf(std::vector<std::string> args);

struct Spread {
  double min, median, max;
};
Spread SpreadOf(std::vector<double> values);

// Takes SSL_CERT_FILE out of the environment of this process and of those
// it starts, as on a desktop, where it is unset. OpenSSL, and the program
// with it, reads a bundle named there whole before the first connection
// (about 20 ms for the system's), whereas curl's --cacert replaces it: the
// two would not do the same work. Prints a line saying so.
void TrustAsOnADesktop();

// Kills the sample service's nginx workers, as a line that drops ends their
// connections; nginx starts new ones at once.
void KillServiceWorkers(const std::filesystem::path& serviceDir);

}  // namespace bench
