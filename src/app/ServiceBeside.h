#pragma once
// The demo build's service. The sample service picks free loopback ports at
// each start, so its address cannot be compiled in: scripts/run.sh writes the
// sample service's service.env beside the demo program, which reads it here.
// The real program reads no such file.

#include <filesystem>
#include <string>

inline constexpr const char* ServiceFileName = "service.env";

struct TServiceAddress {
  std::string Host;      // host:port, for the catalogue and the books alike
  std::string CaBundle;  // the service's own certificate authority
};

// Reads HOST and CA_BUNDLE from service.env in `programFolder`. Throws
// TFileError when the file cannot be read, std::runtime_error naming it when
// it names no host.
TServiceAddress ReadServiceBeside(const std::filesystem::path& programFolder);
