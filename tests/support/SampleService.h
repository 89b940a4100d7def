#pragma once
// A running sample service (tools/sample-service), read from the service.env
// in its work folder: the one CTest starts behind nginx before the tests that
// need it (fixture "sample_service"), or one a test starts itself.

#include <filesystem>
#include <string>
#include <vector>

struct SampleService {
  std::string host;                // 127.0.0.1:port, HTTPS
  std::string plainHost;           // 127.0.0.1:port, HTTP
  std::filesystem::path caBundle;  // the service's own authority
  std::filesystem::path summary;   // catalogue-summary.json
  std::filesystem::path www;       // document root

  // A failed test when the service is not running.
  static SampleService Load(const std::filesystem::path& workDir);

  // Ids of catalogue books listed in the summary under `member`: the books
  // that lie only under /assets/ ("only_alternate_ids"), or that show an
  // HTML page in their usual place ("html_in_place_ids").
  std::vector<std::string> Ids(const char* member) const;
};
