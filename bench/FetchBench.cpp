// Network figures against the sample service (bench/run.sh starts it):
// the whole catalogue import and a 200 MB download, each beside curl doing
// the same work. Prints figures; asserts nothing.
//
//   fetch_bench SERVICE_DIR import|download
//
// The import is timed as a whole process, from start to exit, beside one
// curl command that fetches the same four files on one connection: first on
// loopback, then through a relay that makes a home line of it. The import's
// peak memory is the process's high-water mark. The download's figures come
// from a process of their own, where its memory figure is the growth of the
// high-water mark.
//
//   fetch_bench SERVICE_DIR import-once [RELAY_HOST]
//
// is one such import process: exit status 0 once 3000 books are stored.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LineRelay.h"
#include "catalogue/Import.h"
#include "net/FetchUrl.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::ProcessRun;
using bench::RunProcess;
using bench::Spread;
using bench::SpreadOf;

// One import in this process, as the program makes it. With a relay host,
// every fetch goes there instead: the version file names the part files by
// the service's own address.
int ImportOnce(const std::string& host, const std::string& ca, const std::string& relayHost) {
  const net::TFetchSettings settings{.ExtraCaBundle = ca};
  const std::string service = "https://" + host + "/";
  auto books = std::make_unique<TBookTable>();
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    std::string target = url;
    if (!relayHost.empty() && target.starts_with(service))
      target = "https://" + relayHost + "/" + target.substr(service.size());
    return net::FetchUrl(target, padding, settings, {});
  };
  const TImportResult imported = ImportCatalogue(*books, host, fetch, {});
  return imported.Outcome != TImportOutcome::Failed && books->BookCount == MaxBooks ? 0 : 1;
}

// The import's process against curl's, alternately, `runs` times each.
void CompareImport(const char* title, int runs, const std::string& serviceDir, const std::string& host,
                   const std::string& ca, const std::string& relayHost, std::uintmax_t largestPart) {
  std::vector<std::string> importCommand = {"/proc/self/exe", serviceDir, "import-once"};
  std::vector<std::string> curlCommand = {"curl", "-s", "--cacert", ca};
  if (!relayHost.empty()) {
    importCommand.push_back(relayHost);
    curlCommand.push_back("--connect-to");
    curlCommand.push_back(host + ":" + relayHost);
  }
  curlCommand.push_back("-o");
  curlCommand.push_back("/dev/null");
  curlCommand.push_back(VersionFileUrl(host));
  for (int part = 100; part <= 102; ++part) {
    curlCommand.push_back("-o");
    curlCommand.push_back("/dev/null");
    curlCommand.push_back("https://" + host + "/zxx/ndrs/resources/tch_material/parts/part_" + std::to_string(part) +
                          ".json");
  }

  std::vector<double> importMs, curlMs, importMiB, curlMiB;
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    const ProcessRun ours = RunProcess(importCommand);
    const ProcessRun theirs = RunProcess(curlCommand);
    failed += !ours.ok + !theirs.ok;
    importMs.push_back(ours.seconds * 1e3);
    importMiB.push_back(static_cast<double>(ours.maxRssKb) / 1024);
    curlMs.push_back(theirs.seconds * 1e3);
    curlMiB.push_back(static_cast<double>(theirs.maxRssKb) / 1024);
  }
  const Spread ourTime = SpreadOf(importMs), curlTime = SpreadOf(curlMs);
  const Spread ourMemory = SpreadOf(importMiB), curlMemory = SpreadOf(curlMiB);
  std::printf("%s, %d runs each (min / median / max):\n", title, runs);
  std::printf("  import process  %8.1f %8.1f %8.1f ms   peak memory %5.1f %5.1f %5.1f MiB\n", ourTime.min,
              ourTime.median, ourTime.max, ourMemory.min, ourMemory.median, ourMemory.max);
  std::printf("  curl, one conn. %8.1f %8.1f %8.1f ms   peak memory %5.1f %5.1f %5.1f MiB\n", curlTime.min,
              curlTime.median, curlTime.max, curlMemory.min, curlMemory.median, curlMemory.max);
  std::printf("  ratio of medians %.2f\n", ourTime.median / curlTime.median);
  if (failed > 0) std::printf("  %d runs FAILED: these figures are not of whole fetches\n", failed);
  const double largestMiB = static_cast<double>(largestPart) / (1024 * 1024);
  std::printf("  import's peak memory against the largest part file (%.1f MiB): %.1f MiB, twice it plus 16 MiB: %.1f\n",
              largestMiB, ourMemory.max, 2 * largestMiB + 16);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[2] : "";
  if (mode != "import" && mode != "import-once") {
    std::fprintf(stderr, "usage: %s SERVICE_DIR import\n", argv[0]);
    return 2;
  }
  auto env = bench::ReadServiceEnv(argv[1]);
  const std::string host = env["HOST"];
  const std::string ca = env["CA_BUNDLE"];
  if (mode == "import-once") return ImportOnce(host, ca, argc >= 4 ? argv[3] : "");
  net::TFetchSettings settings{.ExtraCaBundle = ca};
  const auto downloads = std::filesystem::temp_directory_path() / "tb-fetch-bench";
  std::filesystem::create_directories(downloads);

  std::uintmax_t largestPart = 0;
  std::uintmax_t total =
      std::filesystem::file_size(env["WWW"] + "/zxx/ndrs/resources/tch_material/version/data_version.json");
  for (const auto& entry : std::filesystem::directory_iterator(env["WWW"] + "/zxx/ndrs/resources/tch_material/parts")) {
    largestPart = std::max(largestPart, entry.file_size());
    total += entry.file_size();
  }
  std::printf("Catalogue import: version file and 3 part files, %.1f MB, 3000 books stored.\n", total / 1e6);
  bench::TrustAsOnADesktop();
  CompareImport("On loopback", 9, argv[1], host, ca, "", largestPart);

  const int httpsPort = std::stoi(env["HTTPS_PORT"]);
  const TLineRelay relay(httpsPort, std::chrono::milliseconds(20), 20e6);
  CompareImport("Over a home line (relay on loopback: 20 ms each way, 20 Mbit/s)", 5, argv[1], host, ca,
                "127.0.0.1:" + std::to_string(relay.Port()), largestPart);
  std::printf(
      "Goals: the import at most 2.0 times curl on loopback and 1.1 times through the relay; its peak "
      "memory at most twice the largest part file plus 16 MiB.\n");
  std::filesystem::remove_all(downloads);
  return 0;
}
