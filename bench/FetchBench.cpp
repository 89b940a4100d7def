// Network figures against the sample service (bench/run.sh starts it):
// the whole catalogue import beside curl doing the same work. Prints
// figures; asserts nothing.
//
//   fetch_bench SERVICE_DIR import
//
// Each import is timed as a whole process, from start to exit, beside curl
// commands that fetch the same four files on one connection, without and
// with --compressed: first on loopback, the import asking for the files
// plain and compressed, then through a relay that makes a home line of it,
// the import asking for them compressed as the program does. Peak memory is
// each process's high-water mark.
//
//   fetch_bench SERVICE_DIR import-once plain|compressed [RELAY_HOST]
//
// is one such import process: exit status 0 once the catalogue is stored.
//
//   fetch_bench SERVICE_DIR... import-sizes
//
// imports the catalogues of sample services started with --books (3,000,
// 10,000 and 30,000 books), compressed on loopback, each beside curl
// --compressed fetching the same files, with peak memory against the bound
// of each: twice its largest part file plus 16 MiB.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LineRelay.h"
#include "catalogue/BookTable.h"
#include "catalogue/Import.h"
#include "net/ConnectionShare.h"
#include "net/FetchUrl.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::ProcessRun;
using bench::RunProcess;
using bench::Spread;
using bench::SpreadOf;

// One import in this process, as the program makes it, or with the files
// asked for plain. With a relay host, every fetch goes there instead: the
// version file names the part files by the service's own address.
int ImportOnce(const std::string& host, const std::string& ca, bool compressed, const std::string& relayHost) {
  const net::TFetchSettings settings{.ExtraCaBundle = ca, .CompressText = compressed};
  const std::string service = "https://" + host + "/";
  auto books = std::make_unique<TBookTable>();
  net::TConnectionShare connection;
  net::TFetchHooks hooks;
  hooks.Share = &connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    std::string target = url;
    if (!relayHost.empty() && target.starts_with(service))
      target = "https://" + relayHost + "/" + target.substr(service.size());
    return TFetchedFile{net::FetchUrl(target, padding, settings, hooks), {}};
  };
  const TImportResult imported = ImportCatalogue(*books, host, fetch, {});
  return imported.Outcome != TImportOutcome::Failed && books->BookCount > 0 ? 0 : 1;
}

// The catalogue's part files in the service's document root, in order.
std::vector<std::filesystem::path> PartFiles(const std::string& www) {
  std::vector<std::filesystem::path> parts;
  for (const auto& entry : std::filesystem::directory_iterator(www + "/zxx/ndrs/resources/tch_material/parts"))
    if (entry.path().extension() == ".json") parts.push_back(entry.path());
  std::sort(parts.begin(), parts.end());
  return parts;
}

struct Contender {
  const char* name;
  std::vector<std::string> command;
  std::vector<double> ms = {}, mib = {};
  int failed = 0;
};

// The commands that fetch the catalogue: the import's, plain and
// compressed, and curl's on one connection, without and with --compressed.
std::map<std::string, Contender> Contenders(const std::string& serviceDir, const std::string& host,
                                            const std::string& ca, const std::string& relayHost) {
  std::map<std::string, Contender> all;
  for (const char* mode : {"plain", "compressed"}) {
    std::vector<std::string> command = {"/proc/self/exe", serviceDir, "import-once", mode};
    if (!relayHost.empty()) command.push_back(relayHost);
    all[std::string("import ") + mode] = {mode == std::string("plain") ? "import, plain" : "import, compressed",
                                          command};
  }
  std::vector<std::string> curl = {"curl", "-s", "--cacert", ca};
  if (!relayHost.empty()) curl.insert(curl.end(), {"--connect-to", host + ":" + relayHost});
  std::vector<std::string> files = {VersionFileUrl(host)};
  for (const std::filesystem::path& part : PartFiles(bench::ReadServiceEnv(serviceDir)["WWW"]))
    files.push_back("https://" + host + "/zxx/ndrs/resources/tch_material/parts/" + part.filename().string());
  for (const std::string& file : files) curl.insert(curl.end(), {"-o", "/dev/null", file});
  all["curl"] = {"curl", curl};
  curl.insert(curl.begin() + 1, "--compressed");
  all["curl --compressed"] = {"curl --compressed", curl};
  return all;
}

// Runs the named contenders in turn, `runs` rounds, and prints each one's
// figures and the ratios of medians asked for.
void Compare(const char* title, int runs, std::map<std::string, Contender> all, const std::vector<std::string>& names,
             const std::vector<std::pair<std::string, std::string>>& ratios, double boundMiB) {
  for (int i = 0; i < runs; ++i)
    for (const std::string& name : names) {
      Contender& c = all.at(name);
      const ProcessRun run = RunProcess(c.command);
      c.failed += !run.ok;
      c.ms.push_back(run.seconds * 1e3);
      c.mib.push_back(static_cast<double>(run.maxRssKb) / 1024);
    }
  std::printf("%s, %d runs each (min / median / max):\n", title, runs);
  for (const std::string& name : names) {
    const Contender& c = all.at(name);
    const Spread time = SpreadOf(c.ms), memory = SpreadOf(c.mib);
    std::printf("  %-20s %8.1f %8.1f %8.1f ms   peak memory %5.1f %5.1f %5.1f MiB\n", c.name, time.min, time.median,
                time.max, memory.min, memory.median, memory.max);
    if (c.failed > 0) std::printf("  %d runs of %s FAILED: these figures are not of whole fetches\n", c.failed, c.name);
  }
  for (const auto& [ours, theirs] : ratios)
    std::printf("  %s against %s: %.2f (ratio of medians)\n", all.at(ours).name, all.at(theirs).name,
                SpreadOf(all.at(ours).ms).median / SpreadOf(all.at(theirs).ms).median);
  for (const std::string& name : names)
    if (name.starts_with("import"))
      std::printf("  %s's highest peak memory %.1f MiB, bound %.1f MiB\n", all.at(name).name,
                  SpreadOf(all.at(name).mib).max, boundMiB);
}

// The books the sample service's summary says its catalogue has.
std::size_t TotalEntries(const std::string& summary) {
  std::ifstream in(summary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "\"total_entries\": ";
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::stoul(text.substr(at + key.size()));
}

// The largest part file, decoded, in MiB.
double LargestPartMiB(const std::string& www) {
  std::uintmax_t largest = 0;
  for (const std::filesystem::path& part : PartFiles(www))
    largest = std::max(largest, std::filesystem::file_size(part));
  return static_cast<double>(largest) / (1024 * 1024);
}

// The import of each service's catalogue beside curl's, time and peak
// memory, catalogue by catalogue.
int CompareSizes(const std::vector<std::string>& serviceDirs) {
  bench::TrustAsOnADesktop();
  constexpr int kRuns = 5;
  std::printf("The import of catalogues of three sizes, compressed, on loopback, %d runs each (min / median / max):\n",
              kRuns);
  for (const std::string& dir : serviceDirs) {
    auto env = bench::ReadServiceEnv(dir);
    const std::vector<std::filesystem::path> parts = PartFiles(env["WWW"]);
    const double bound = 2 * LargestPartMiB(env["WWW"]) + 16;
    auto all = Contenders(dir, env["HOST"], env["CA_BUNDLE"], "");
    Contender& import = all.at("import compressed");
    Contender& curl = all.at("curl --compressed");
    for (int i = 0; i < kRuns; ++i)
      for (Contender* c : {&import, &curl}) {
        const ProcessRun run = RunProcess(c->command);
        c->failed += !run.ok;
        c->ms.push_back(run.seconds * 1e3);
        c->mib.push_back(static_cast<double>(run.maxRssKb) / 1024);
      }
    std::uintmax_t bytes = 0;
    for (const auto& part : parts) bytes += std::filesystem::file_size(part);
    std::printf("  %s: %zu part files, %.1f MB decoded, largest %.1f MiB\n", env["HOST"].c_str(), parts.size(),
                static_cast<double>(bytes) / 1e6, LargestPartMiB(env["WWW"]));
    for (const Contender* c : {&import, &curl}) {
      const Spread time = SpreadOf(c->ms), memory = SpreadOf(c->mib);
      std::printf("    %-20s %8.1f %8.1f %8.1f ms   peak memory %5.1f %5.1f %5.1f MiB\n", c->name, time.min,
                  time.median, time.max, memory.min, memory.median, memory.max);
      if (c->failed > 0) std::printf("    %d runs of %s FAILED\n", c->failed, c->name);
    }
    // The table holds every book in a record of books.xl's 350 bytes: memory
    // no bound on the part files can cover.
    const double tableMiB = static_cast<double>(TotalEntries(env["SUMMARY"]) * sizeof(TBookInfo)) / (1024 * 1024);
    std::printf(
        "    import against curl --compressed: %.2f (ratio of medians); highest peak %.1f MiB, bound %.1f MiB; "
        "less the table's %.1f MiB of records: %.1f MiB\n",
        SpreadOf(import.ms).median / SpreadOf(curl.ms).median, SpreadOf(import.mib).max, bound, tableMiB,
        SpreadOf(import.mib).max - tableMiB);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[argc - 1]) == "import-sizes")
    return CompareSizes(std::vector<std::string>(argv + 1, argv + argc - 1));
  const std::string mode = argc >= 3 ? argv[2] : "";
  auto env = bench::ReadServiceEnv(argc >= 2 ? argv[1] : "");
  const std::string host = env["HOST"];
  const std::string ca = env["CA_BUNDLE"];
  if (mode == "import-once" && argc >= 4)
    return ImportOnce(host, ca, std::string(argv[3]) == "compressed", argc >= 5 ? argv[4] : "");
  if (mode != "import") {
    std::fprintf(stderr, "usage: %s SERVICE_DIR import | %s SERVICE_DIR... import-sizes\n", argv[0], argv[0]);
    return 2;
  }

  std::uintmax_t largestPart = 0;
  std::uintmax_t total =
      std::filesystem::file_size(env["WWW"] + "/zxx/ndrs/resources/tch_material/version/data_version.json");
  std::uintmax_t compressed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(env["WWW"] + "/zxx/ndrs/resources/tch_material/parts")) {
    if (entry.path().extension() == ".gz") {
      compressed += entry.file_size();
      continue;
    }
    largestPart = std::max(largestPart, entry.file_size());
    total += entry.file_size();
  }
  std::printf("Catalogue import: version file and %zu part files, %.1f MB (%.2f MB gzip-compressed).\n",
              PartFiles(env["WWW"]).size(), total / 1e6, compressed / 1e6);
  const double largestMiB = static_cast<double>(largestPart) / (1024 * 1024);
  const double boundMiB = 2 * largestMiB + 16;
  std::printf("Peak memory bound: twice the largest part file (%.1f MiB decoded) plus 16 MiB.\n", largestMiB);
  bench::TrustAsOnADesktop();

  Compare("On loopback", 9, Contenders(argv[1], host, ca, ""),
          {"import plain", "curl", "import compressed", "curl --compressed"},
          {{"import plain", "curl"}, {"import compressed", "curl --compressed"}}, boundMiB);

  const int httpsPort = std::stoi(env["HTTPS_PORT"]);
  const TLineRelay relay(httpsPort, std::chrono::milliseconds(20), 20e6);
  Compare("Over a home line (relay on loopback: 20 ms each way, 20 Mbit/s)", 5,
          Contenders(argv[1], host, ca, "127.0.0.1:" + std::to_string(relay.Port())),
          {"import compressed", "curl", "curl --compressed"},
          {{"import compressed", "curl"}, {"import compressed", "curl --compressed"}}, boundMiB);
  std::printf(
      "Goals: on loopback the plain import at most 2.0 times curl and the compressed one at most 2.5 times "
      "curl --compressed; through the relay the compressed import at most 0.2 times curl and 1.1 times curl "
      "--compressed; peak memory within the bound.\n");
  return 0;
}
