// Network figures against the sample service (bench/run.sh starts it):
// the whole catalogue import and a 200 MB download, each beside curl doing
// the same work. Prints figures; asserts nothing.
//
//   fetch_bench SERVICE_DIR import|download
//
// Each figure wants a fresh process: the import's first run pays for the
// program's one-time set-up as curl's run does, and the download's memory
// figure is the growth of the process's high-water mark.

#include <sys/resource.h>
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

#include "catalogue/Import.h"
#include "net/FetchUrl.h"

namespace {

using Clock = std::chrono::steady_clock;

class NullView : public TCatalogueView {
 public:
  void SetCell(int, int, std::string_view) override {}
  void SetRowCount(int) override {}
  void SetStatusText(int, std::string_view) override {}
  void RepaintStatus() override {}
};

std::map<std::string, std::string> ReadEnv(const std::filesystem::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double RunCommand(std::vector<std::string> args) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "command failed: %s\n", args[0].c_str());
  return Seconds(Clock::now() - start);
}

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <typename F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "import" && mode != "download") {
    std::fprintf(stderr, "usage: %s SERVICE_DIR import|download\n", argv[0]);
    return 2;
  }
  auto env = ReadEnv(std::filesystem::path(argv[1]) / "service.env");
  const std::string host = env["HOST"];
  const std::string ca = env["CA_BUNDLE"];
  net::TFetchSettings settings{.ExtraCaBundle = ca};
  const auto downloads = std::filesystem::temp_directory_path() / "tb-fetch-bench";
  std::filesystem::create_directories(downloads);

  if (mode == "download") {
    const std::string bigUrl = "https://" + host + "/edu_product/esp/assets_document/big-200mb.pkg/pdf.pdf";
    // The first pump waits for the connection (and, once per process, for the
    // trust store); after it, the gaps are what the window feels while bytes
    // flow.
    Clock::duration firstPump{};
    Clock::duration longestGap{};
    bool pumped = false;
    auto lastPump = Clock::now();
    net::TFetchHooks hooks;
    hooks.Pump = [&] {
      const auto now = Clock::now();
      if (pumped) {
        longestGap = std::max(longestGap, now - lastPump);
      } else {
        firstPump = now - lastPump;
        pumped = true;
      }
      lastPump = now;
    };
    const long rssBefore = MaxRssKb();
    std::string count;
    const auto bigStart = Clock::now();
    lastPump = bigStart;
    net::FetchUrl(bigUrl, downloads / "big.pdf", count, settings, hooks);
    const double ourBig = Seconds(Clock::now() - bigStart);
    const long rssGrowth = MaxRssKb() - rssBefore;
    const double curlBig = Best(3, [&] {
      return RunCommand({"curl", "-s", "--cacert", ca, "-o", (downloads / "curl.pdf").string(), bigUrl});
    });
    const double ourBigBest = std::min(ourBig, Best(2, [&] {
                                         const auto start = Clock::now();
                                         net::FetchUrl(bigUrl, downloads / "big.pdf", count, settings, {});
                                         return Seconds(Clock::now() - start);
                                       }));
    const double mb = std::stod(count) / 1e6;
    std::printf("Download of %.0f MB in file mode:\n", mb);
    std::printf("  program  %7.0f MB/s (best run %.2f s)\n  curl -o  %7.0f MB/s (best run %.2f s)\n  ratio    %7.2f\n",
                mb / ourBigBest, ourBigBest, mb / curlBig, curlBig, curlBig / ourBigBest);
    std::printf(
        "  peak memory growth %ld KB\n  first pump after %.1f ms, then the longest gap between two pumps %.1f ms\n",
        rssGrowth, Seconds(firstPump) * 1e3, Seconds(longestGap) * 1e3);
    std::filesystem::remove_all(downloads);
    return 0;
  }

  // The import against the version file and every part file in one curl run.
  std::vector<std::string> curlImport = {"curl", "-s", "--cacert", ca};
  std::vector<std::string> urls = {VersionFileUrl(host)};
  for (int part = 100; part <= 102; ++part)
    urls.push_back("https://" + host + "/zxx/ndrs/resources/tch_material/parts/part_" + std::to_string(part) + ".json");
  for (const auto& u : urls) {
    curlImport.push_back("-o");
    curlImport.push_back("/dev/null");
    curlImport.push_back(u);
  }
  auto import = [&] {
    auto books = std::make_unique<TBookTable>();
    NullView view;
    const auto start = Clock::now();
    ImportCatalogue(*books, view, host, [&](const std::string& url, std::size_t padding) {
      return net::FetchBody(url, padding, settings, {});
    });
    return Seconds(Clock::now() - start);
  };
  const double firstImport = import();
  const double ourImport = Best(5, import);
  const double curlImportTime = Best(5, [&] { return RunCommand(curlImport); });

  std::printf("Catalogue import (version + 3 part files, 3000 books stored):\n");
  std::printf("  program  %7.1f ms first run in the process, %.1f ms best of 5 after it\n", firstImport * 1e3,
              ourImport * 1e3);
  std::printf("  curl     %7.1f ms best of 5 runs (fetch only, one process each)\n", curlImportTime * 1e3);
  std::printf("  ratio    %7.2f first run, %.2f best\n", firstImport / curlImportTime, ourImport / curlImportTime);
  std::filesystem::remove_all(downloads);
  return 0;
}
