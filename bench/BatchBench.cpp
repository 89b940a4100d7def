// Twenty ticked books downloaded by the window beside the companion's
// `download --jobs 3` of the same twenty, both in this process, one after
// the other, each run into an emptied books folder, against the sample
// service (bench/run.sh starts it): 20 MB each (one file under twenty ids),
// on loopback over TLS. The window's time runs from the press of 打开 to the
// end of its handler (the folder's opening handed to nobody); the
// companion's is the whole command, its catalogue load included. Prints
// figures; asserts nothing.
//
//   batch_bench SERVICE_DIR

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "cli/Cli.h"
#include "support/BooksFixture.h"
#include "ui/ErrorReport.h"
#include "ui/UnitMain.h"

namespace {

constexpr int kBooks = 20;
constexpr double kBookBytes = 20971520;
constexpr int kRuns = 5;

std::string BookId(int k) { return "big-20mb-" + std::to_string(k); }

double WindowRun(const std::string& host, const std::string& ca, const std::filesystem::path& folder) {
  TMainSettings settings;
  settings.Window.Places = DataPlacesFor(folder);
  settings.Window.CatalogueHost = host;
  settings.Window.ResourceHost = host;
  settings.Window.Fetch.ExtraCaBundle = ca;
  settings.Desktop.OpenDocument = [](const std::filesystem::path&, const TOpenEnded&) {};
  TfrmMain window(settings);
  window.Timer1->stop();
  window.Timer1Timer();
  window.Logic().TickAllListed();
  QElapsedTimer timer;
  timer.start();
  window.btnOpenClick();
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  if (window.Logic().Ticks().Count() != 0) std::printf("  the window's run left books ticked: not a whole batch\n");
  return seconds;
}

double CompanionRun(const std::string& host, const std::string& ca, const std::filesystem::path& folder) {
  cli::TCliContext context;
  context.CatalogueHost = host;
  context.ResourceHost = host;
  context.Fetch.ExtraCaBundle = ca;
  context.Places = DataPlacesFor(folder);
  std::ofstream discard("/dev/null");
  const char* argv[] = {"chengye-textbooks-cli", "download", "--jobs", "3"};
  QElapsedTimer timer;
  timer.start();
  const int status = cli::RunCli(4, argv, context, discard, discard);
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  if (status != 0) std::printf("  the companion's run ended with status %d: not a whole batch\n", status);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SERVICE_DIR\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  auto env = bench::ReadServiceEnv(argv[1]);
  const std::string host = env["HOST"];
  const std::string ca = env["CA_BUNDLE"];
  error_report::SetHandler(
      [](const QString&, const QString& text) { std::printf("  error box: %s\n", text.toStdString().c_str()); });

  const std::filesystem::path work = std::filesystem::temp_directory_path() / "tb-batch-bench";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "program");
  std::vector<FixtureBook> books;
  for (int k = 1; k <= kBooks; ++k) books.push_back({"数学第" + std::to_string(k) + "册", "人教版", BookId(k)});
  WriteBooksFile(work / "program" / "books.xl", books);

  std::printf("Ticked books from the window beside the companion: %d books of %.1f MB, 3 at a time,\n", kBooks,
              kBookBytes / 1e6);
  std::printf("on loopback over TLS, into %s, emptied before each run.\n", work.c_str());
  bench::TrustAsOnADesktop();
  std::vector<double> window, companion;
  for (int i = 0; i < kRuns; ++i) {
    std::filesystem::remove_all(work / "program" / "assets");
    window.push_back(WindowRun(host, ca, work / "program"));
    std::filesystem::remove_all(work / "program" / "assets");
    companion.push_back(CompanionRun(host, ca, work / "program"));
  }
  const double megabytes = kBooks * kBookBytes / 1e6;
  std::printf("%d runs each (min / median / max):\n", kRuns);
  for (const auto& [name, seconds] : {std::pair{"window", window}, std::pair{"companion", companion}}) {
    const bench::Spread s = bench::SpreadOf(seconds);
    std::printf("  %-10s %6.2f %6.2f %6.2f s   %6.0f MB/s at the median\n", name, s.min, s.median, s.max,
                megabytes / s.median);
  }
  std::printf("  ratio of medians, window to companion: %.2f (goal: at most 1.10)\n",
              bench::SpreadOf(window).median / bench::SpreadOf(companion).median);
  std::filesystem::remove_all(work);
  return 0;
}
