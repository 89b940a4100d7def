// Figures for the window: the start-up load and a filter run through the
// real book list for catalogues of 3,000, 10,000 and 30,000 books, how soon
// the window paints after the process starts, and the start of the window
// as a whole process, from its start to the whole catalogue listed, for
// each size. Runs on a display (bench/run.sh uses a virtual one).
//
//   window_bench                    the figures
//   window_bench start FOLDER N WHEN   one start over FOLDER's catalogue of N
//                                      books: prints the milliseconds from the
//                                      process's start to "总数 N"; WHEN "now"
//                                      ticks the start-up timer at once,
//                                      "timer" waits for the window's own

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "BenchSupport.h"
#include "catalogue/BookTable.h"
#include "catalogue/StartupLoad.h"
#include "text/CodePage.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

const int kSizes[] = {3000, 10000, 30000};

// A program folder of its own for each size, with that catalogue saved.
std::filesystem::path ProgramFolder(int books) {
  static std::map<int, std::filesystem::path> folders;
  auto& folder = folders[books];
  if (folder.empty()) {
    folder = std::filesystem::temp_directory_path() / ("tb-window-bench-" + std::to_string(books));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WriteBenchCatalogue(folder, books);
  }
  return folder;
}

// Made once for each size and destroyed before the application, which the
// browser engine insists on.
std::map<int, std::unique_ptr<TfrmMain>> windows;

TfrmMain& Window(int books) {
  auto& window = windows[books];
  if (!window) {
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(ProgramFolder(books));
    window = std::make_unique<TfrmMain>(settings);
    window->Timer1->stop();
    window->show();
  }
  return *window;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int books : kSizes) b->Arg(books);
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

QString Total(int books) { return QString::fromUtf8("总数 ") + QString::number(books); }

// From the timer's tick to "总数 N", on the real grid.
void BM_StartupLoadIntoTheWindow(benchmark::State& state) {
  const int books = static_cast<int>(state.range(0));
  auto& w = Window(books);
  for (auto _ : state) {
    w.Timer1Timer();
    if (w.StatusBar1->PanelText(1) != Total(books)) state.SkipWithError("not loaded");
  }
}
BENCHMARK(BM_StartupLoadIntoTheWindow)->Apply(Sizes);

// All three lists at "全部": every row rewritten, painting excluded.
void BM_FilterListingAllBooks(benchmark::State& state) {
  const int books = static_cast<int>(state.range(0));
  auto& w = Window(books);
  w.Timer1Timer();
  for (auto _ : state) {
    w.cbxNDClick();
    if (w.sgBooks->RowCount() != books + 1) state.SkipWithError("not listed");
  }
}
BENCHMARK(BM_FilterListingAllBooks)->Apply(Sizes);

// One start of the window over `folder`, as the program starts: the
// milliseconds from `processStart` to the whole catalogue listed.
int StartOnce(const std::filesystem::path& folder, int books, bool tickAtOnce,
              std::chrono::steady_clock::time_point processStart) {
  TMainSettings settings;
  settings.Window.Places = DataPlacesFor(folder);
  TfrmMain w(settings);
  w.show();
  if (tickAtOnce) {
    w.Timer1->stop();
    w.Timer1Timer();
  }
  while (w.StatusBar1->PanelText(1) != Total(books)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  std::printf("%.1f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count());
  return 0;
}

// Each size's start as a process of its own, `runs` times in turn.
void CompareStarts(const char* program, bool tickAtOnce, int runs) {
  std::map<int, std::vector<double>> ms;
  for (int i = 0; i < runs; ++i)
    for (const int books : kSizes) {
      const std::string out = bench::OutputOf(
          {program, "start", ProgramFolder(books).string(), std::to_string(books), tickAtOnce ? "now" : "timer"});
      ms[books].push_back(std::atof(out.c_str()));
    }
  std::printf(
      "The window's start, from the process's start to the whole catalogue listed, %s, %d runs each "
      "(min / median / max):\n",
      tickAtOnce ? "the start-up load at once" : "the start-up load at the window's own timer", runs);
  for (const int books : kSizes) {
    const bench::Spread s = bench::SpreadOf(ms[books]);
    std::printf("  %6d books  %8.1f %8.1f %8.1f ms   %.2f times the start with %d\n", books, s.min, s.median, s.max,
                s.median / bench::SpreadOf(ms[kSizes[0]]).median, kSizes[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc == 5 && std::string(argv[1]) == "start")
    return StartOnce(argv[2], std::atoi(argv[3]), std::string(argv[4]) == "now", processStart);
  {
    // How soon the list is on screen after the process starts, and whether
    // the browser's start holds it back.
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(ProgramFolder(kSizes[0]));
    TfrmMain w(settings);
    w.Timer1->stop();
    bool painted = false;
    struct PaintSpy : QObject {
      bool* painted;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) *painted = true;
        return false;
      }
    } spy;
    spy.painted = &painted;
    w.sgBooks->viewport()->installEventFilter(&spy);
    w.show();
    auto since = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
    };
    while (!painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double listPainted = since();
    while (!w.WebBrowser1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    bool blank = false;
    QObject::connect(w.WebBrowser1, &QWebEngineView::loadFinished, [&] { blank = true; });
    while (!blank) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::printf("From process start: book list first painted after %.0f ms, browser's blank page ready after %.0f ms\n",
                listPainted, since());
  }
  CompareStarts(argv[0], true, 5);
  CompareStarts(argv[0], false, 5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  windows.clear();
  return 0;
}
