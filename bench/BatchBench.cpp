// A term's set of books downloaded at the batch's own pace, by the window
// (its first batch, and its next one, which starts where the first ended)
// and by the companion (`download`, and `download --jobs 3`, the three at a
// time of before), beside `curl --parallel --parallel-max N` and
// `aria2c -j N` at 1, 3 and 8, on three lines made on loopback over TLS:
//
//   - a server that limits each connection to 5 MiB/s;
//   - one line of 200 Mbit/s that every connection shares (bench/LineRelay);
//   - a server that limits each connection to 5 MiB/s and answers a
//     client's fifth request at once with 503 (curl also at 4 there, the
//     most that line takes).
//
// Books of 2 MiB, 20 and 100 of them; a 2 ms delay each way on every line.
// The server closes each connection after its reply, so every client opens
// one a book. Each round runs every contender once, in an order that turns
// from round to round, into emptied folders: the figures are the rounds'
// median with their fastest and slowest. The window's time runs from the
// press of 打开 to the end of its handler, in this process; the others' from
// the start of their process to its end, the companion's catalogue load
// included. Prints figures; asserts nothing.
//
//   batch_bench
//
// BATCH_BENCH_ROUNDS=n makes it n rounds each, BATCH_BENCH_ONLY=2-100 only
// the third line's hundred books, for a quick look.
//
//   batch_bench download-once HOST CA_FILE PROGRAM_FOLDER [JOBS]
//
// is one companion run in a process of its own: `download` (with --jobs
// JOBS when given) of every book of the books.xl in PROGRAM_FOLDER.

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LineRelay.h"
#include "catalogue/Download.h"
#include "cli/Cli.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "ui/ErrorReport.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kBookBytes = 2 << 20;
constexpr double kConnectionRate = 5 << 20;
constexpr double kSharedBits = 200e6;
constexpr auto kOneWay = 2ms;

std::string BookId(int k) { return "pace-" + std::to_string(k); }

int DownloadOnce(const std::string& host, const std::string& ca, const fs::path& folder, const std::string& jobs) {
  cli::TCliContext context;
  context.CatalogueHost = host;
  context.ResourceHost = host;
  context.Fetch.ExtraCaBundle = ca;
  context.Places = DataPlacesFor(folder);
  std::ofstream discard("/dev/null");
  // The summary, for the report of a run that left books behind.
  std::ofstream notes(folder / "notes.txt");
  std::vector<const char*> argv = {"chengye-textbooks-cli", "download"};
  if (!jobs.empty()) argv.insert(argv.end(), {"--jobs", jobs.c_str()});
  return cli::RunCli(static_cast<int>(argv.size()), argv.data(), context, discard, notes);
}

struct TLine {
  const char* name;
  fs::path ca;  // each server's own authority
  std::unique_ptr<BookServer> server;
  std::unique_ptr<TLineRelay> relay;
  std::string host;  // where the clients go: the relay
  bool refuses = false;
};

int PortOf(const std::string& url) {
  const std::size_t colon = url.find(':', url.find("//"));
  return std::stoi(url.substr(colon + 1, url.find('/', colon) - colon - 1));
}

TLine MakeLine(const char* name, const fs::path& ca, double connectionRate, double lineBits, bool refuses) {
  TLine line{name, ca, std::make_unique<BookServer>(ca, Pdf(kBookBytes)), nullptr, "", refuses};
  if (connectionRate > 0) line.server->SetConnectionRate(connectionRate);
  if (refuses) line.server->RefuseBeyond(4);
  const int port = PortOf(line.server->Url("x"));
  line.relay = std::make_unique<TLineRelay>(port, kOneWay, lineBits, TLineShare::Shared);
  line.host = "127.0.0.1:" + std::to_string(line.relay->Port());
  return line;
}

// One contender's run: seconds, and whether every book arrived.
struct TRun {
  double seconds = 0;
  bool whole = false;
};

struct TContender {
  std::string name;
  std::function<TRun()> run;
  std::vector<TRun> runs = {};
};

class TBench {
 public:
  explicit TBench(const fs::path& work) : work_(work) {}

  void Measure(TLine& line, int books, int rounds) {
    ca_ = line.ca.string();
    const fs::path program = work_ / "program";
    fs::remove_all(work_);
    fs::create_directories(program);
    std::vector<FixtureBook> fixture;
    for (int k = 1; k <= books; ++k) fixture.push_back({"课本第" + std::to_string(k) + "册", "人教版", BookId(k)});
    WriteBooksFile(program / "books.xl", fixture);

    std::unique_ptr<TfrmMain> window;
    std::vector<TContender> contenders;
    contenders.push_back({"window, first batch", [&] {
                            window = NewWindow(line.host, program);
                            return WindowBatch(*window);
                          }});
    contenders.push_back({"window, next batch", [&] { return WindowBatch(*window); }});
    contenders.push_back({"companion", [&] { return Companion(line.host, program, "", books); }});
    contenders.push_back({"companion --jobs 3", [&] { return Companion(line.host, program, "3", books); }});
    std::vector<int> counts = {1, 3, 8};
    if (line.refuses) counts = {1, 3, 4, 8};
    for (int n : counts)
      contenders.push_back(
          {"curl --parallel-max " + std::to_string(n), [this, &line, books, n] { return Curl(line.host, books, n); }});
    for (int n : {1, 3, 8})
      contenders.push_back(
          {"aria2c -j " + std::to_string(n), [this, &line, books, n] { return Aria(line.host, books, n); }});

    for (int round = 0; round < rounds; ++round) {
      // The window's two batches stay together, the second after the first.
      const std::size_t first = static_cast<std::size_t>(round) % (contenders.size() - 1);
      std::vector<std::size_t> order;
      for (std::size_t i = 0; i < contenders.size() - 1; ++i) {
        const std::size_t at = (first + i) % (contenders.size() - 1);
        order.push_back(at == 0 ? 0 : at + 1);
        if (at == 0) order.push_back(1);
      }
      for (std::size_t who : order) {
        fs::remove_all(program / "assets");
        fs::remove_all(work_ / "out");
        fs::create_directories(work_ / "out");
        contenders[who].runs.push_back(contenders[who].run());
      }
    }
    window.reset();
    Print(line, books, rounds, contenders);
  }

 private:
  std::unique_ptr<TfrmMain> NewWindow(const std::string& host, const fs::path& program) const {
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(program);
    settings.Window.CatalogueHost = host;
    settings.Window.ResourceHost = host;
    settings.Window.Fetch.ExtraCaBundle = ca_;
    settings.Desktop.OpenDocument = [](const fs::path&, const TOpenEnded&) {};
    auto window = std::make_unique<TfrmMain>(settings);
    window->Timer1->stop();
    window->Timer1Timer();
    return window;
  }

  // A batch of every listed book; those that did not arrive stay ticked.
  static TRun WindowBatch(TfrmMain& window) {
    window.Logic().TickAllListed();
    QElapsedTimer timer;
    timer.start();
    window.btnOpenClick();
    const TRun run{static_cast<double>(timer.nsecsElapsed()) / 1e9, window.Logic().Ticks().Count() == 0};
    if (!run.whole)
      std::printf("  a batch of the window left books behind: %s\n",
                  (window.StatusBar1->PanelText(2) + " " + window.StatusBar1->PanelText(3)).toStdString().c_str());
    window.Logic().ClearTicks();
    return run;
  }

  TRun Companion(const std::string& host, const fs::path& program, const std::string& jobs, int books) const {
    std::vector<std::string> args = {"/proc/self/exe", "download-once", host, ca_, program.string()};
    if (!jobs.empty()) args.push_back(jobs);
    const bench::ProcessRun run = bench::RunProcess(args);
    const bool whole = run.ok && Arrived(program / "assets", books);
    if (!whole) {
      std::ifstream notes(program / "notes.txt");
      std::printf("  a run of the companion left books behind:\n%s",
                  std::string(std::istreambuf_iterator<char>(notes), {}).c_str());
    }
    return {run.seconds, whole};
  }

  TRun Curl(const std::string& host, int books, int n) const {
    std::vector<std::string> args = {"curl", "--no-progress-meter", "--fail",         "--cacert",
                                     ca_,    "--parallel",          "--parallel-max", std::to_string(n)};
    for (int k = 1; k <= books; ++k)
      args.insert(args.end(), {"-o", (work_ / "out" / (BookId(k) + ".pdf")).string(), PdfUrl(host, BookId(k))});
    const bench::ProcessRun run = bench::RunProcess(args);
    return {run.seconds, run.ok && Arrived(work_ / "out", books)};
  }

  TRun Aria(const std::string& host, int books, int n) const {
    const fs::path list = work_ / "aria2-input.txt";
    {
      std::ofstream out(list);
      for (int k = 1; k <= books; ++k) out << PdfUrl(host, BookId(k)) << "\n  out=" << BookId(k) << ".pdf\n";
    }
    const bench::ProcessRun run =
        bench::RunProcess({"aria2c", "--quiet", "--console-log-level=error", "-j", std::to_string(n),
                           "--ca-certificate=" + ca_, "--file-allocation=none", "--allow-overwrite=true",
                           "--auto-file-renaming=false", "-d", (work_ / "out").string(), "-i", list.string()});
    return {run.seconds, run.ok && Arrived(work_ / "out", books)};
  }

  // `books` files of the book's size in `folder`, whatever their names.
  static bool Arrived(const fs::path& folder, int books) {
    int whole = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      whole += entry.path().extension() == ".pdf" && entry.file_size() == kBookBytes;
    return whole == books;
  }

  static void Print(const TLine& line, int books, int rounds, const std::vector<TContender>& contenders) {
    const double megabytes = static_cast<double>(books) * kBookBytes / 1e6;
    std::printf("\n%s, %d books of 2 MiB (%.0f MB), %d rounds: seconds fastest / median / slowest\n", line.name, books,
                megabytes, rounds);
    std::vector<std::pair<std::string, double>> medians;
    for (const TContender& c : contenders) {
      std::vector<double> seconds;
      int failed = 0;
      for (const TRun& run : c.runs) {
        seconds.push_back(run.seconds);
        failed += !run.whole;
      }
      const bench::Spread s = bench::SpreadOf(seconds);
      std::printf("  %-24s %7.2f %7.2f %7.2f   %5.0f MB/s", c.name.c_str(), s.min, s.median, s.max,
                  megabytes / s.median);
      if (failed > 0) std::printf("   %d of %d runs left books behind", failed, rounds);
      std::printf("\n");
      if (failed == 0) medians.emplace_back(c.name, s.median);
    }
    const auto median = [&](const std::string& name) -> std::optional<double> {
      for (const auto& [who, seconds] : medians)
        if (who == name) return seconds;
      return std::nullopt;
    };
    std::string best;
    double bestSeconds = 0;
    for (const auto& [who, seconds] : medians)
      if (who.starts_with("curl") && (best.empty() || seconds < bestSeconds)) {
        best = who;
        bestSeconds = seconds;
      }
    const auto three = median("companion --jobs 3");
    for (const char* ours : {"window, first batch", "window, next batch", "companion"}) {
      const auto mine = median(ours);
      if (!mine) {
        std::printf("  %s left books behind\n", ours);
        continue;
      }
      std::printf("  %-24s %.2f times %s", ours, *mine / bestSeconds, best.c_str());
      if (three) std::printf(", %.2f times three at a time", *mine / *three);
      std::printf("\n");
    }
    std::printf(
        "  (goals: at most 1.10 times the best curl count the line takes; where three fill the line,\n"
        "  no slower than three at a time)\n");
    std::fflush(stdout);
  }

  fs::path work_;
  std::string ca_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "download-once" && (argc == 5 || argc == 6))
    return DownloadOnce(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s [download-once HOST CA_FILE PROGRAM_FOLDER [JOBS]]\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  error_report::SetHandler(
      [](const QString&, const QString& text) { std::printf("  error box: %s\n", text.toStdString().c_str()); });
  const fs::path work = fs::temp_directory_path() / "tb-batch-bench";
  const fs::path cas = fs::temp_directory_path() / "tb-batch-bench-cas";
  fs::create_directories(cas);
  std::printf(
      "A term's books at the batch's own pace beside curl and aria2c, on loopback over TLS,\n"
      "into %s, emptied before each run.\n",
      work.c_str());
  bench::TrustAsOnADesktop();
  std::vector<TLine> lines;
  // Lines without a rate of their own carry what the server sends.
  constexpr double kUnlimited = 1e12;
  lines.push_back(MakeLine("Each connection limited to 5 MiB/s", cas / "1.pem", kConnectionRate, kUnlimited, false));
  lines.push_back(MakeLine("One line of 200 Mbit/s for all", cas / "2.pem", 0, kSharedBits, false));
  lines.push_back(MakeLine("5 MiB/s a connection, a client's fifth answered 503 at once", cas / "3.pem",
                           kConnectionRate, kUnlimited, true));
  TBench bench(work);
  const char* rounds = std::getenv("BATCH_BENCH_ROUNDS");
  const char* only = std::getenv("BATCH_BENCH_ONLY");
  for (int books : {20, 100})
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (!only || std::string(only) == std::to_string(i) + "-" + std::to_string(books))
        bench.Measure(lines[i], books, rounds ? std::atoi(rounds) : books == 20 ? 5 : 3);
  fs::remove_all(work);
  fs::remove_all(cas);
  return 0;
}
