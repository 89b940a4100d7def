// Figures for a book's download against the sample service (bench/run.sh
// starts it with its 200 MB file): an uncut download beside curl writing the
// same file and flushing it, and a download whose connection drops at 60%
// and continues. Prints figures; asserts nothing.
//
//   download_bench SERVICE_DIR

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "download/BookDownload.h"
#include "download/PartialFile.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 5;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SERVICE_DIR\n", argv[0]);
    return 2;
  }
  auto env = bench::ReadServiceEnv(argv[1]);
  const std::string url = "https://" + env["HOST"] + "/edu_product/esp/assets_document/big-200mb.pkg/pdf.pdf";
  net::TFetchSettings settings;
  settings.ExtraCaBundle = env["CA_BUNDLE"];
  const fs::path folder = fs::temp_directory_path() / "tb-download-bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path book = folder / "book.pdf";
  const fs::path curlCopy = folder / "curl.pdf";
  const double megabytes = static_cast<double>(fs::file_size(fs::path(env["WWW"]) /
                                                             "edu_product/esp/assets_document/big-200mb.pkg/pdf.pdf")) /
                           1e6;

  // Both write the whole file and flush it to disk before they count as done:
  // the program does, and curl's copy is flushed by sync(1).
  std::vector<double> ours, curls;
  for (int run = 0; run < kRuns; ++run) {
    fs::remove(book);
    const auto start = Clock::now();
    const auto outcome = download::DownloadBook({{url}, book}, settings, {}, {}, {});
    if (outcome.End != download::TDownloadEnd::Done)
      std::fprintf(stderr, "download failed: %s\n", outcome.Reason.c_str());
    ours.push_back(megabytes / Since(start));
    fs::remove(curlCopy);
    const auto curl = bench::RunProcess({"sh", "-c",
                                         "curl -s --cacert '" + env["CA_BUNDLE"] + "' -o '" + curlCopy.string() +
                                             "' '" + url + "' && sync '" + curlCopy.string() + "'"});
    curls.push_back(megabytes / curl.seconds);
  }
  const auto our = bench::SpreadOf(ours), their = bench::SpreadOf(curls);
  std::printf("Download of %.0f MB, whole and flushed, %d runs each (MB/s, min / median / max):\n", megabytes, kRuns);
  std::printf("  program        %6.0f / %6.0f / %6.0f\n", our.min, our.median, our.max);
  std::printf("  curl -o, sync  %6.0f / %6.0f / %6.0f\n", their.min, their.median, their.max);
  std::printf("  ratio of medians (program / curl) %.2f\n", our.median / their.median);

  // The line drops at 60%: the download tries again by itself a second later
  // and asks only for the rest.
  std::vector<double> ratios, seconds;
  for (int run = 0; run < 3; ++run) {
    fs::remove(book);
    fs::remove(download::TPartialFile::PartialPathOf(book));
    net::TBlockingWaiter waiter;
    net::TFetchHooks hooks;
    hooks.Waiter = &waiter;
    bool cut = false;
    const auto start = Clock::now();
    const auto outcome =
        download::DownloadBook({{url}, book}, settings, {}, hooks, [&](const download::TDownloadProgress& now) {
          if (!cut && now.Total && now.Bytes * 10 >= *now.Total * 6) {
            cut = true;
            bench::KillServiceWorkers(argv[1]);
          }
        });
    seconds.push_back(Since(start));
    if (outcome.End != download::TDownloadEnd::Done || !cut) std::fprintf(stderr, "the cut download did not finish\n");
    ratios.push_back(static_cast<double>(outcome.Fetched) / (megabytes * 1e6));
  }
  const auto ratio = bench::SpreadOf(ratios), time = bench::SpreadOf(seconds);
  std::printf("The same download with its connection dropped at 60%%, 3 runs (min / median / max):\n");
  std::printf("  bytes fetched over the book's size  %.3f / %.3f / %.3f (goal: at most 1.05)\n", ratio.min,
              ratio.median, ratio.max);
  std::printf("  seconds, the 1-second wait before the next try included  %.2f / %.2f / %.2f\n", time.min, time.median,
              time.max);
  fs::remove_all(folder);
  return 0;
}
