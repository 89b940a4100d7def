// Figures for the window: the start-up load and a filter run through the
// real book list, and how soon the window paints after the process starts.
// Runs on a display (bench/run.sh uses a virtual one).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchBooks.h"
#include "catalogue/BookTable.h"
#include "catalogue/StartupLoad.h"
#include "text/CodePage.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

std::filesystem::path ProgramFolder() {
  static const std::filesystem::path folder = [] {
    const auto path = std::filesystem::temp_directory_path() / "tb-window-bench";
    std::filesystem::create_directories(path);
    WriteBenchBooks(path / BooksFileName);
    return path;
  }();
  return folder;
}

// Made once and destroyed before the application, which the browser engine
// insists on.
std::unique_ptr<TfrmMain> window;

TfrmMain& Window() {
  if (!window) {
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(ProgramFolder());
    window = std::make_unique<TfrmMain>(settings);
    window->Timer1->stop();
    window->show();
  }
  return *window;
}

// From the timer's tick to "总数 3000", on the real grid.
void BM_StartupLoadIntoTheWindow(benchmark::State& state) {
  auto& w = Window();
  for (auto _ : state) {
    w.Timer1Timer();
    if (w.StatusBar1->PanelText(1) != QString::fromUtf8("总数 3000")) state.SkipWithError("not loaded");
  }
}
BENCHMARK(BM_StartupLoadIntoTheWindow)->Unit(benchmark::kMillisecond);

// All three lists at "全部": 3000 rows rewritten, painting excluded.
void BM_FilterListingAllBooks(benchmark::State& state) {
  auto& w = Window();
  w.Timer1Timer();
  for (auto _ : state) {
    w.cbxNDClick();
    if (w.sgBooks->RowCount() != 3001) state.SkipWithError("not listed");
  }
}
BENCHMARK(BM_FilterListingAllBooks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  {
    // How soon the list is on screen after the process starts, and whether
    // the browser's start holds it back.
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(ProgramFolder());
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
