// A page turn in the preview, from the click on 下一页/上一页 to the new page's
// pixels in the browser, while a book downloads at a home line's pace and
// with no download at all. Runs on a display, against the sample service
// (bench/run.sh). Prints figures; asserts nothing.
//
//   preview_bench SERVICE_DIR

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "support/BooksFixture.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

const QColor kPage1(200, 30, 30);
const QColor kPage2(30, 90, 200);
constexpr int kTurns = 12;

// What the X server shows of the view, as a user sees it.
bool Shows(QWebEngineView* view, const QColor& colour) {
  const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
  const QImage shot =
      view->screen()->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height()).toImage();
  int near = 0;
  for (int y = 0; y < shot.height(); y += 8)
    for (int x = 0; x < shot.width(); x += 8) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
          std::abs(c.blue() - colour.blue()) < 12 && ++near > 50)
        return true;
    }
  return false;
}

// Runs the event loop, as the program's own does, until `condition` holds;
// false after `timeoutMs`. A wait that sleeps between looks would hold back
// the browser engine, whose own work runs on this thread.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
  look.start(5);
  return loop.exec() == 0;
}

// Turns the page `turns` times, forth and back: the milliseconds from each
// click to the new page on screen.
std::vector<double> TurnPages(TfrmMain& w, int turns) {
  std::vector<double> times;
  for (int i = 0; i < turns; ++i) {
    const bool forward = i % 2 == 0;
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(forward ? w.btnNext : w.btnPre, Qt::LeftButton);
    if (!RunUntil([&] { return Shows(w.WebBrowser1, forward ? kPage2 : kPage1); }, 30000))
      std::fprintf(stderr, "page %d never showed\n", forward ? 2 : 1);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return times;
}

void Print(const char* what, const std::vector<double>& times) {
  const auto spread = bench::SpreadOf(times);
  std::printf("  %-34s %6.0f / %6.0f / %6.0f ms\n", what, spread.min, spread.median, spread.max);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SERVICE_DIR\n", argv[0]);
    return 2;
  }
  auto env = bench::ReadServiceEnv(argv[1]);
  const auto folder = std::filesystem::temp_directory_path() / "tb-preview-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The 20 MB book at 4 MB/s, pages over plain HTTP as in the demo.
  WriteBooksFile(folder / "books.xl",
                 {{"大样书", "人教版", "slow-20mb", "http://127.0.0.1:" + env["HTTP_PORT"] + "/preview/b/"}});

  std::vector<double> quiet, downloading;
  {
    TMainSettings settings;
    settings.Window.Places = DataPlacesFor(folder);
    settings.Window.ResourceHost = env["HOST"];
    settings.Window.Fetch.ExtraCaBundle = env["CA_BUNDLE"];
    settings.Desktop.OpenDocument = [](const std::filesystem::path&, const TOpenEnded&) {};
    TfrmMain w(settings);
    w.Timer1->stop();
    w.Timer1Timer();
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    w.sgBooks->SetRow(1);
    if (!RunUntil([&] { return w.WebBrowser1 != nullptr; }, 30000)) return 1;
    w.btnPreviewClick();
    if (!RunUntil([&] { return Shows(w.WebBrowser1, kPage1); }, 30000)) {
      std::fprintf(stderr, "the first page never showed\n");
      return 1;
    }

    quiet = TurnPages(w, kTurns);
    bool stillDownloading = true;
    QTimer::singleShot(500, &w, [&] {
      downloading = TurnPages(w, kTurns);
      stillDownloading = w.StatusBar1->PanelText(2).startsWith(QString::fromUtf8("下载中"));
    });
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);  // returns once the book is there
    if (!stillDownloading) std::fprintf(stderr, "the download ended before the page turns did\n");
  }
  std::printf("Preview page turn, click to the new page's pixels, %d turns each (min / median / max):\n", kTurns);
  Print("no download", quiet);
  Print("while a book downloads at 4 MB/s", downloading);
  std::printf("  ratio of medians %.2f (goal: at most 1.5)\n",
              bench::SpreadOf(downloading).median / bench::SpreadOf(quiet).median);
  std::filesystem::remove_all(folder);
  return 0;
}
