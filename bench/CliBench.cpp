// The companion's batch download against curl, both as whole processes
// against the sample service (bench/run.sh starts it): twenty books of
// 20 MB each (the same file under twenty ids), one at a time and four at a
// time, beside `curl --parallel --parallel-max N` fetching the same twenty
// addresses, alone and followed by `sync` of its files. Runs in TMPDIR
// (/tmp unless set). Prints figures; asserts nothing.
//
//   cli_bench SERVICE_DIR
//
//   cli_bench SERVICE_DIR download-once PROGRAM_FOLDER JOBS
//
// is one companion run in a process of its own: `download --jobs JOBS` on
// the books.xl in PROGRAM_FOLDER, the catalogue's hosts being the service's.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "catalogue/Download.h"
#include "cli/Cli.h"
#include "support/BooksFixture.h"

namespace {

constexpr int kBooks = 20;
constexpr double kBookBytes = 20971520;
constexpr int kRuns = 5;

std::string BookId(int k) { return "big-20mb-" + std::to_string(k); }

int DownloadOnce(const std::string& host, const std::string& ca, const std::filesystem::path& folder,
                 const std::string& jobs) {
  cli::TCliContext context;
  context.CatalogueHost = host;
  context.ResourceHost = host;
  context.Fetch.ExtraCaBundle = ca;
  context.Places = DataPlacesFor(folder);
  std::ofstream discard("/dev/null");
  const char* argv[] = {"chengye-textbooks-cli", "download", "--jobs", jobs.c_str()};
  return cli::RunCli(4, argv, context, discard, discard);
}

void Compare(int jobs, const std::string& serviceDir, const std::string& host, const std::string& ca,
             const std::filesystem::path& work) {
  const std::filesystem::path program = work / "program";
  const std::filesystem::path curlOut = work / "curl";
  std::vector<std::string> ours = {"/proc/self/exe", serviceDir, "download-once", program.string(),
                                   std::to_string(jobs)};
  std::vector<std::string> curl = {"curl", "--no-progress-meter", "--fail",         "--cacert",
                                   ca,     "--parallel",          "--parallel-max", std::to_string(jobs)};
  std::string files;
  for (int k = 1; k <= kBooks; ++k) {
    const std::string file = (curlOut / (BookId(k) + ".pdf")).string();
    curl.insert(curl.end(), {"-o", file, PdfUrl(host, BookId(k))});
    files += " " + file;
  }
  // The same, followed by a flush of its files, as the companion makes
  // before it gives a book its name.
  std::vector<std::string> curlSynced = {"sh", "-c", "curl \"$@\" && sync" + files, "sh"};
  curlSynced.insert(curlSynced.end(), curl.begin() + 1, curl.end());

  std::vector<std::vector<double>> seconds(3);
  int failed = 0;
  for (int i = 0; i < kRuns; ++i) {
    for (std::size_t who = 0; who < 3; ++who) {
      std::filesystem::remove_all(program / "assets");
      std::filesystem::remove_all(curlOut);
      std::filesystem::create_directories(curlOut);
      const bench::ProcessRun run = bench::RunProcess(who == 0 ? ours : who == 1 ? curl : curlSynced);
      failed += !run.ok;
      seconds[who].push_back(run.seconds);
    }
  }
  const double megabytes = kBooks * kBookBytes / 1e6;
  std::printf("%d at a time, %d runs each (min / median / max):\n", jobs, kRuns);
  const char* names[] = {"companion", "curl", "curl, sync"};
  for (std::size_t who = 0; who < 3; ++who) {
    const bench::Spread s = bench::SpreadOf(seconds[who]);
    std::printf("  %-11s %6.2f %6.2f %6.2f s   %6.0f MB/s at the median\n", names[who], s.min, s.median, s.max,
                megabytes / s.median);
  }
  const double companion = bench::SpreadOf(seconds[0]).median;
  std::printf("  ratio of medians: %.2f against curl, %.2f against curl and sync (goal: at most 1.10)\n",
              companion / bench::SpreadOf(seconds[1]).median, companion / bench::SpreadOf(seconds[2]).median);
  if (failed > 0) std::printf("  %d runs FAILED: these figures are not of whole downloads\n", failed);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[2] : "";
  if (argc < 2 || (argc >= 3 && !(mode == "download-once" && argc == 5))) {
    std::fprintf(stderr, "usage: %s SERVICE_DIR [download-once PROGRAM_FOLDER JOBS]\n", argv[0]);
    return 2;
  }
  auto env = bench::ReadServiceEnv(argv[1]);
  const std::string host = env["HOST"];
  const std::string ca = env["CA_BUNDLE"];
  if (mode == "download-once") return DownloadOnce(host, ca, argv[3], argv[4]);

  const std::filesystem::path work = std::filesystem::temp_directory_path() / "tb-cli-bench";
  std::filesystem::remove_all(work);
  std::vector<FixtureBook> books;
  for (int k = 1; k <= kBooks; ++k) books.push_back({"数学第" + std::to_string(k) + "册", "人教版", BookId(k)});
  std::filesystem::create_directories(work / "program");
  WriteBooksFile(work / "program" / "books.xl", books);

  std::printf("Batch download: %d books of %.1f MB on loopback over TLS, each run into empty folders.\n", kBooks,
              kBookBytes / 1e6);
  std::printf(
      "Into %s. The companion flushes each book to the disk before giving it its name; curl leaves\n"
      "its files to the page cache, unless sync follows.\n",
      work.c_str());
  bench::TrustAsOnADesktop();
  for (int jobs : {1, 4}) Compare(jobs, argv[1], host, ca, work);
  std::filesystem::remove_all(work);
  return 0;
}
