// The real program, built for the sample service, driven from outside: real
// X input events in, screenshots and the files it writes out. Nothing of the
// program runs in this process; the window's own status bar class is used
// only to draw the texts the screenshots are compared with.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "ProgramHarness.h"
#include "ScreenReader.h"
#include "XSession.h"
#include "catalogue/BookTable.h"
#include "catalogue/Filter.h"
#include "catalogue/Import.h"
#include "net/FetchUrl.h"
#include "support/BooksFixture.h"
#include "support/NetworkFetch.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The window's caption. Windows are found by how their title begins, and
// the one found must then carry exactly this caption.
const QString kTitle = QString::fromUtf8("澄页电子教科书下载 v1.3");

// The window's client area and the design bounds of its controls, in client
// pixels. Without a window manager there is no frame: the client area is the
// whole window.
constexpr QSize kClientSize{1147, 711};
constexpr QRect kListArea{0, 0, 673, 573};
constexpr QRect kBrowserArea{673, 0, 1147 - 673, 573};
constexpr QRect kStatusBar{0, 692, 1147, 19};
constexpr QPoint kGroupBox{0, 643};
constexpr QRect kStageBox = QRect(40, 16, 57, 20).translated(kGroupBox);
constexpr QRect kOpenButton = QRect(504, 10, 145, 33).translated(kGroupBox);
constexpr QRect kNextButton = QRect(697, 10, 97, 33).translated(kGroupBox);
constexpr QRect kPreviousButton = QRect(841, 10, 97, 33).translated(kGroupBox);
// Row 1 of the list: below the list's border and the 20-pixel header row
// with its grid line, in the title column.
constexpr QPoint kFirstRowTitle{200, 1 + 21 + 10};

// Off the window, where the pointer can change nothing the test looks at.
constexpr QPoint kPointerParking{2, 2};

// Page colours of the sample service (catalogue-summary.json); JPEG keeps
// them within a few units.
const QColor kPage1Colour(200, 30, 30);
const QColor kPage2Colour(30, 90, 200);
constexpr int kColourTolerance = 12;
// A page image at the browser's height covers far more than this.
constexpr int kPagePixels = 20000;

constexpr int kCataloguePanel = 1;
constexpr int kActivityPanel = 2;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool PollUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs = 20) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    if (condition()) return true;
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(static_cast<unsigned long>(intervalMs));
  }
}

void PrintFigure(const std::string& what, double ms) {
  std::printf("[  FIGURE  ] %s: %.0f ms\n", what.c_str(), ms);
  std::fflush(stdout);
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// What the sample catalogue gives when the core imports it in this process:
// the number a filter lists and the first book it lists.
struct FilterExpectation {
  int listed = 0;
  std::string firstId;
};

FilterExpectation ExpectedStageFilter(const SampleService& service, int stage) {
  auto books = std::make_unique<TBookTable>();
  const net::TFetchSettings settings{.ExtraCaBundle = service.caBundle};
  const TImportResult imported = ImportCatalogue(*books, service.host, NetworkFetch(settings), {});
  EXPECT_EQ(imported.Outcome, TImportOutcome::Complete);
  TFilterSelection selection;
  selection.Stage = stage;
  const std::vector<int> passed = FilterBooks(*books, selection);
  FilterExpectation expectation;
  expectation.listed = static_cast<int>(passed.size());
  if (!passed.empty()) expectation.firstId = std::string((*books)[passed.front()].Id.View());
  return expectation;
}

// The PDF the service sends for a book id: its own file if it has one,
// otherwise the sample every other id gets.
fs::path ServedPdf(const SampleService& service, const std::string& id) {
  const fs::path own = service.www / "edu_product" / "esp" / "assets_document" / (id + ".pkg") / "pdf.pdf";
  return fs::exists(own) ? own : service.www / "edu_product" / "esp" / "default.pdf";
}

class ProgramEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "no X display with XTest";
    fs::create_directories(E2E_ARTIFACT_DIR);
    log_ = Artifact("program.log");
    fs::remove(log_);
  }

  void TearDown() override {
    if (HasFailure()) {
      SaveScreenshots();
      ReportProgramState();
    }
    program_.Kill();
    if (service_) service_->Stop();
  }

  // --- setting up ---------------------------------------------------------

  // The sample service on whatever loopback ports are free, unless told
  // where and on which ports.
  void StartService(const fs::path& workDir = {},
                    std::optional<e2e::SampleServiceControl::Ports> ports = std::nullopt) {
    serviceDir_ = workDir.empty() ? ownServiceDir_.path() : workDir;
    service_ = std::make_unique<e2e::SampleServiceControl>(serviceDir_, ports);
    const QString problem = service_->Start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    service_info_ = SampleService::Load(serviceDir_);
  }

  int ServicePort() const { return std::stoi(service_info_.host.substr(service_info_.host.rfind(':') + 1)); }

  // A file under the build folder, named after the running test.
  static fs::path Artifact(const std::string& suffix) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return fs::path(E2E_ARTIFACT_DIR) / (name + "-" + suffix);
  }

  // A copy of the demo build with the running service's address beside it.
  void MakeProgramFolder() { folder_ = std::make_unique<e2e::ProgramFolder>(DEMO_PROGRAM, serviceDir_); }
  const fs::path& ProgramFolder() const { return folder_->Path(); }

  void MakeHome() {
    home_ = std::make_unique<e2e::DesktopHome>();
    const QString problem = home_->TrustAuthority(service_info_.caBundle);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  }

  // Spawns the program from its folder, or the one given; the clock for the
  // start-up figures starts here.
  void StartProgram(const fs::path& installed = {}, std::optional<QProcessEnvironment> environment = std::nullopt) {
    const fs::path program = installed.empty() ? folder_->Program() : installed;
    x_.MovePointer(kPointerParking);
    window_ = 0;
    sinceSpawn_.start();
    ASSERT_TRUE(program_.Start(program, environment.value_or(home_->Environment()), log_))
        << "cannot start " << program;
    std::printf("program %ld started from %s; its output goes to %s\n", program_.Pid(), program.c_str(), log_.c_str());
  }

  void WaitForWindow() {
    QString title;
    const bool found = PollUntil(
        [&] {
          window_ = x_.FindWindowByTitle(kTitle, program_.Pid(), &title);
          return window_ != 0 || !program_.Running();
        },
        60000, 10);
    ASSERT_TRUE(found && window_ != 0) << "no window titled " << kTitle.toStdString() << " from the program";
    EXPECT_EQ(title, kTitle) << "the caption is the program's own, with nothing appended";
    origin_ = x_.WindowOrigin(window_);
    std::printf("window \"%s\" at %d,%d\n", title.toUtf8().constData(), origin_.x(), origin_.y());
    ASSERT_EQ(x_.WindowSize(window_), kClientSize) << "every control's place below follows from this size";
    // No window manager: the outer width is the client width.
    reader_ = std::make_unique<screen::TPanelReader>(kClientSize.width(), kStatusBar.height(), kClientSize.width());
  }

  // The program's window as it is now. It must be the one found at the
  // start: a window that replaces its native window when the browser starts
  // flickers on a desktop and loses requests sent to the old one.
  x11::WindowId ProgramWindow() {
    const x11::WindowId window = x_.FindWindowByTitle(kTitle, program_.Pid());
    EXPECT_EQ(window, window_) << "the program's window was replaced";
    if (window != 0) {
      window_ = window;
      origin_ = x_.WindowOrigin(window);
    }
    return window;
  }

  // --- looking ------------------------------------------------------------

  QImage GrabClient(const QRect& clientRect) {
    lastShot_ = screen::Grab(clientRect.translated(origin_));
    return lastShot_;
  }

  QImage GrabStatusBar() { return GrabClient(kStatusBar); }

  bool PanelShows(const QImage& bar, int panel, const QString& text) { return reader_->Shows(bar, panel, text); }

  // Waits until panel 1 and panel 2 show the given texts together.
  bool WaitForPanels(const QString& panel1, const QString& panel2, int timeoutMs) {
    return PollUntil(
        [&] {
          const QImage bar = GrabStatusBar();
          return PanelShows(bar, kCataloguePanel, panel1) && PanelShows(bar, kActivityPanel, panel2);
        },
        timeoutMs);
  }

  // The list once it has stopped changing: four grabs in a row alike, a
  // quarter of a second apart.
  QImage SettledListArea() {
    QImage previous = GrabClient(kListArea);
    int alike = 0;
    const bool settled = PollUntil(
        [&] {
          QImage now = GrabClient(kListArea);
          alike = screen::SameImage(now, previous) ? alike + 1 : 0;
          previous = now;
          return alike == 3;
        },
        20000, 250);
    return settled ? previous : QImage();
  }

  int BrowserPixelsOf(QColor colour) {
    return screen::CountPixelsNear(GrabClient(kBrowserArea), QRect(QPoint(0, 0), kBrowserArea.size()), colour,
                                   kColourTolerance);
  }

  bool WaitForPage(QColor shown, QColor gone) {
    return PollUntil([&] { return BrowserPixelsOf(shown) >= kPagePixels && BrowserPixelsOf(gone) == 0; }, 30000, 50);
  }

  // --- acting -------------------------------------------------------------

  void ClickClient(QPoint clientPoint) { x_.Click(origin_ + clientPoint); }

  // Closes the window as a window manager would and waits for the program
  // to end.
  void CloseProgram() {
    const x11::WindowId window = ProgramWindow();
    ASSERT_NE(window, 0u) << "the program's window is gone before the close";
    x_.AskToClose(window);
    ASSERT_TRUE(program_.WaitForExit(30000)) << "the program did not end after WM_DELETE_WINDOW";
    EXPECT_EQ(program_.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.ExitCode(), 0);
    program_.Kill();  // helpers of the browser engine left behind, if any
  }

  // Asks the window to close as a window manager would; the milliseconds
  // until the program has ended, or -1 when it did not end in `timeoutMs`.
  double CloseAndTimeTheExit(int timeoutMs) {
    const x11::WindowId window = ProgramWindow();
    EXPECT_NE(window, 0u) << "the program's window is gone before the close";
    QElapsedTimer timer;
    timer.start();
    x_.AskToClose(window);
    if (!program_.WaitForExit(timeoutMs)) return -1;
    const double ms = Milliseconds(timer);
    EXPECT_EQ(program_.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.ExitCode(), 0);
    program_.Kill();
    return ms;
  }

  // A program folder with a books.xl of one book, the program started on it
  // and the book listed.
  void StartWithOneBook(const std::string& id) {
    MakeProgramFolder();
    WriteBooksFile(ProgramFolder() / "books.xl",
                   {{"大样书", "人教版", id, "https://" + service_info_.host + "/preview/big/"}});
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(WaitForWindow());
    ASSERT_TRUE(WaitForPanels(U("总数 1"), U("加载完成"), 60000)) << "the one book was not listed";
    ASSERT_NE(ProgramWindow(), 0u) << "the program's window is gone";
    x_.FocusWindow(window_);
    ClickClient(kFirstRowTitle);
  }

  fs::path Book() const { return ProgramFolder() / "assets" / "大样书_人教版.pdf"; }
  fs::path PartialBook() const { return ProgramFolder() / "assets" / "大样书_人教版.pdf.part"; }

  // Clicks the open button and waits until the PDF handler was started on a
  // file; returns that file. The times from the click: to "下载完成" in
  // panel 2 (the download, and the launch of xdg-open, which does not wait),
  // and to the handler's start (xdg-open's own work included).
  struct OpenTimes {
    double toDone = 0;
    double toHandler = 0;
  };
  std::optional<fs::path> OpenAndWaitForHandler(OpenTimes* times, int timeoutMs) {
    const std::size_t before = home_->OpenedFiles().size();
    QElapsedTimer timer;
    timer.start();
    ClickClient(kOpenButton.center());
    const bool started = PollUntil(
        [&] {
          if (times->toDone == 0 && PanelShows(GrabStatusBar(), kActivityPanel, U("下载完成")))
            times->toDone = Milliseconds(timer);
          if (times->toHandler == 0 && home_->OpenedFiles().size() > before) times->toHandler = Milliseconds(timer);
          return times->toDone > 0 && times->toHandler > 0;
        },
        timeoutMs, 2);
    if (times->toHandler == 0) return std::nullopt;
    EXPECT_TRUE(started) << "panel 2 never showed \"下载完成\"";
    return fs::path(home_->OpenedFiles().back());
  }

  static void SaveImage(const QImage& image, const std::string& suffix, const char* what) {
    const fs::path file = Artifact(suffix);
    if (!image.isNull() && image.save(QString::fromStdString(file.string())))
      std::printf("%s: %s\n", what, file.c_str());
  }

  // Whether the program was still there when the test failed, and how it
  // ended if not.
  void ReportProgramState() {
    if (program_.Pid() == 0) return;
    if (program_.Running())
      std::printf("the program (%ld) was still running\n", program_.Pid());
    else if (program_.ExitStatus() == QProcess::CrashExit)
      std::printf("the program (%ld) had ended by signal %d\n", program_.Pid(), program_.ExitCode());
    else
      std::printf("the program (%ld) had ended with exit code %d\n", program_.Pid(), program_.ExitCode());
  }

  void SaveScreenshots() {
    SaveImage(screen::Grab(QRect(0, 0, 1280, 1024)), "screen.png", "screenshot of the failure");
    SaveImage(lastShot_, "last-grab.png", "last grab the test looked at");
  }

  x11::XSession x_;
  TempDir ownServiceDir_;  // outlives the service run in it
  fs::path serviceDir_;
  std::unique_ptr<e2e::SampleServiceControl> service_;
  SampleService service_info_;
  std::unique_ptr<e2e::DesktopHome> home_;
  std::unique_ptr<e2e::ProgramFolder> folder_;
  fs::path log_;
  e2e::ProgramProcess program_;
  x11::WindowId window_ = 0;
  QPoint origin_;
  std::unique_ptr<screen::TPanelReader> reader_;
  QImage lastShot_;
  QElapsedTimer sinceSpawn_;
};

TEST_F(ProgramEndToEnd, ImportsFiltersPreviewsOpensSavesAndListsTheSameBooksFromTheCache) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  // "小学", item 1 of the stage list, as the core filters the same catalogue.
  const FilterExpectation primary = ExpectedStageFilter(service_info_, 1);
  ASSERT_GT(primary.listed, 0);
  ASSERT_LT(primary.listed, 3600) << "the filter must narrow the list for the check to mean anything";
  ASSERT_NO_FATAL_FAILURE(MakeHome());
  MakeProgramFolder();

  // First start, no books.xl: the catalogue comes from the service.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  std::set<int> progressSeen;
  double importedMs = 0;
  const bool imported = PollUntil(
      [&] {
        const QImage bar = GrabStatusBar();
        for (int part = 1; part <= 3; ++part)
          if (PanelShows(bar, kActivityPanel, U("读取数据中 ...%1/3").arg(part))) progressSeen.insert(part);
        if (importedMs == 0 && PanelShows(bar, kActivityPanel, U("读取完成"))) importedMs = Milliseconds(sinceSpawn_);
        return importedMs > 0 && PanelShows(bar, kCataloguePanel, U("总数 3600"));
      },
      90000, 2);
  ASSERT_TRUE(imported) << "no \"读取完成\" with \"总数 3600\" after the first start";
  EXPECT_FALSE(progressSeen.empty()) << "no progress text \"读取数据中 ...i/3\" was ever shown";
  std::printf("progress texts seen:");
  for (int part : progressSeen) std::printf(" %d/3", part);
  std::printf("\n");
  PrintFigure("first start: spawn to \"读取完成\" (3600 books)", importedMs);
  // The panel reader tells texts apart, or none of its answers would count.
  EXPECT_FALSE(PanelShows(GrabStatusBar(), kCataloguePanel, U("总数 3599")));
  const QImage listAfterImport = SettledListArea();
  ASSERT_FALSE(listAfterImport.isNull()) << "the book list did not settle";

  // A filter: 小学 in the stage list, picked in its popup with the keyboard.
  ASSERT_NE(ProgramWindow(), 0u) << "the program's window is gone";
  x_.FocusWindow(window_);
  ClickClient(kStageBox.center());
  x_.PressKey("Down");
  x_.PressKey("Return");
  EXPECT_TRUE(
      PollUntil([&] { return PanelShows(GrabStatusBar(), kCataloguePanel, U("当前 %1").arg(primary.listed)); }, 10000))
      << "panel 1 never showed \"当前 " << primary.listed << "\"";

  // A click on the first book previews its first page; the buttons step.
  EXPECT_EQ(BrowserPixelsOf(kPage1Colour), 0) << "the browser shows a page before any preview";
  ClickClient(kFirstRowTitle);
  EXPECT_TRUE(WaitForPage(kPage1Colour, kPage2Colour)) << "page 1 never showed";
  ClickClient(kNextButton.center());
  EXPECT_TRUE(WaitForPage(kPage2Colour, kPage1Colour)) << "下一页 did not show page 2";
  ClickClient(kPreviousButton.center());
  EXPECT_TRUE(WaitForPage(kPage1Colour, kPage2Colour)) << "上一页 did not show page 1 again";

  // The open button downloads the book into assets/ and hands it to the
  // desktop's PDF handler.
  OpenTimes open;
  const std::optional<fs::path> opened = OpenAndWaitForHandler(&open, 60000);
  ASSERT_TRUE(opened.has_value()) << "the PDF handler was never started";
  PrintFigure("open, 20,800-byte PDF: click to \"下载完成\"", open.toDone);
  PrintFigure("open, 20,800-byte PDF: click to PDF handler started", open.toHandler);
  EXPECT_EQ(opened->parent_path(), ProgramFolder() / "assets");
  EXPECT_TRUE(fs::is_regular_file(*opened)) << *opened;
  EXPECT_TRUE(ReadFileBytes(*opened) == ReadFileBytes(ServedPdf(service_info_, primary.firstId)))
      << *opened << " is not the PDF the service serves for " << primary.firstId;

  // Closed as a window manager would: the catalogue is saved.
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const fs::path cache = ProgramFolder() / "books.xl";
  ASSERT_TRUE(fs::exists(cache)) << "no books.xl after the close";
  EXPECT_EQ(fs::file_size(cache), 1050000u);
  EXPECT_EQ(fs::file_size(ProgramFolder() / "books.xl.more"), 32u + 600u * 350u);

  // Second start, with the service gone: the same books, from the cache.
  service_->Stop();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  double cachedMs = 0;
  const bool loaded = PollUntil(
      [&] {
        const QImage bar = GrabStatusBar();
        if (!PanelShows(bar, kCataloguePanel, U("总数 3600"))) return false;
        if (cachedMs == 0) cachedMs = Milliseconds(sinceSpawn_);
        return PanelShows(bar, kActivityPanel, U("加载完成"));
      },
      60000, 2);
  ASSERT_TRUE(loaded) << "no \"加载完成\" with \"总数 3600\" on the start from the cache";
  PrintFigure("second start: spawn to \"总数 3600\" (from the cache)", cachedMs);
  if (!PollUntil([&] { return screen::SameImage(GrabClient(kListArea), listAfterImport); }, 10000, 100)) {
    ADD_FAILURE() << "the list differs from the one the import showed";
    SaveImage(listAfterImport, "list-after-import.png", "the list after the import");
    SaveImage(lastShot_, "list-from-cache.png", "the list from books.xl");
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

TEST_F(ProgramEndToEnd, OpensATwentyMegabyteBook) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(MakeHome());
  const std::string id = "big-20mb";
  const fs::path served = ServedPdf(service_info_, id);
  ASSERT_EQ(fs::file_size(served), 20971520u) << served;
  ASSERT_NO_FATAL_FAILURE(StartWithOneBook(id));
  EXPECT_TRUE(WaitForPage(kPage1Colour, kPage2Colour)) << "page 1 never showed";

  OpenTimes open;
  const std::optional<fs::path> opened = OpenAndWaitForHandler(&open, 180000);
  ASSERT_TRUE(opened.has_value()) << "the PDF handler was never started";
  EXPECT_EQ(opened->parent_path(), ProgramFolder() / "assets");
  EXPECT_TRUE(ReadFileBytes(*opened) == ReadFileBytes(served)) << *opened << " differs from " << served;

  // The same file over the same connection kind, without the program.
  TempDir scratch;
  const QString url = QString::fromStdString("https://" + service_info_.host + "/edu_product/esp/assets_document/" +
                                             id + ".pkg/pdf.pdf");
  QElapsedTimer curlTimer;
  curlTimer.start();
  QString curlOutput;
  const int curlCode =
      e2e::RunCommand(QStringLiteral("curl"),
                      {QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("--cacert"), QString::fromStdString(service_info_.caBundle.string()),
                       QStringLiteral("-o"), QString::fromStdString((scratch / "pdf.pdf").string()), url},
                      QProcessEnvironment::systemEnvironment(), 180000, &curlOutput);
  const double curlMs = Milliseconds(curlTimer);
  ASSERT_EQ(curlCode, 0) << curlOutput.toStdString();
  EXPECT_EQ(fs::file_size(scratch / "pdf.pdf"), 20971520u);

  PrintFigure("open, 20 MB PDF: click to \"下载完成\"", open.toDone);
  PrintFigure("open, 20 MB PDF: click to PDF handler started", open.toHandler);
  PrintFigure("curl --cacert -o of the same 20 MB PDF", curlMs);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// An established connection to the service, seen from the kernel: the
// program is inside a fetch, whether or not the server answers.
bool ConnectedToTheService(int servicePort) {
  char port[8];
  std::snprintf(port, sizeof port, ":%04X", servicePort);
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the column names
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "01" && remote.ends_with(port)) return true;
  }
  return false;
}

// A close while a fetch waits on a server that never answers, or while a book
// trickles in, ends the program at once: nothing waits for the network.
TEST_F(ProgramEndToEnd, AClosedWindowEndsTheProgramWithinASecondWhateverTheNetworkDoes) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(MakeHome());

  // The first start's import, with the service frozen.
  MakeProgramFolder();
  service_->Freeze();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  ASSERT_TRUE(PollUntil([&] { return ConnectedToTheService(ServicePort()); }, 30000)) << "the import never connected";
  const double importClose = CloseAndTimeTheExit(10000);
  ASSERT_GE(importClose, 0) << "the program did not end after the close during the import";
  PrintFigure("close during an import the server never answers: close to exit", importClose);
  EXPECT_LT(importClose, 1000);
  EXPECT_FALSE(fs::exists(ProgramFolder() / "books.xl")) << "an interrupted import is never saved";
  service_->Thaw();

  // A download at a home line's pace.
  ASSERT_NO_FATAL_FAILURE(StartWithOneBook("slow-20mb"));
  const std::string cache = ReadFileBytes(ProgramFolder() / "books.xl");
  ClickClient(kOpenButton.center());
  ASSERT_TRUE(PollUntil([&] { return fs::exists(PartialBook()) && fs::file_size(PartialBook()) > 1000000; }, 30000))
      << "the download never got going";
  const double downloadClose = CloseAndTimeTheExit(10000);
  ASSERT_GE(downloadClose, 0) << "the program did not end after the close during the download";
  PrintFigure("close during a download: close to exit", downloadClose);
  EXPECT_LT(downloadClose, 1000);
  EXPECT_FALSE(fs::exists(Book())) << "a cancelled download is no book";
  EXPECT_GT(fs::file_size(PartialBook()), 1000000u) << "its bytes stay for the next try";
  EXPECT_TRUE(ReadFileBytes(ProgramFolder() / "books.xl") == cache) << "the catalogue from books.xl is saved as it was";
}

// A teacher's term: three books ticked with the left button on column 0's
// boxes, one press of 打开, and the three PDFs in the books folder byte for
// byte as the service serves them; the folder is opened once, no viewer.
TEST_F(ProgramEndToEnd, ThreeBooksTickedWithTheMouseArriveTogether) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(MakeHome());
  MakeProgramFolder();
  const std::vector<std::pair<std::string, std::string>> books = {{"数学三年级上册_人教版.pdf", "term-1"},
                                                                  {"语文三年级上册_统编版.pdf", "term-2"},
                                                                  {"英语三年级上册_人教版.pdf", "big-20mb"},
                                                                  {"科学三年级上册_人教版.pdf", "term-4"}};
  WriteBooksFile(ProgramFolder() / "books.xl", {{"数学三年级上册", "人教版", "term-1"},
                                                {"语文三年级上册", "统编版", "term-2"},
                                                {"英语三年级上册", "人教版", "big-20mb"},
                                                {"科学三年级上册", "人教版", "term-4"}});
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  ASSERT_TRUE(WaitForPanels(U("总数 4"), U("加载完成"), 60000)) << "the books were not listed";
  x_.FocusWindow(window_);
  // Rows 1 to 3: the box sits at the list's left edge, beside the number.
  for (int row = 1; row <= 3; ++row) ClickClient(QPoint(1 + 7, 1 + 21 * row + 10));
  ClickClient(kOpenButton.center());
  const fs::path folder = ProgramFolder() / "assets";
  ASSERT_TRUE(PollUntil([&] { return !home_->OpenedFiles().empty(); }, 60000)) << "the books folder never opened";
  EXPECT_EQ(home_->OpenedFiles(), std::vector<std::string>{folder.string()});
  for (int k = 0; k < 3; ++k) {
    const fs::path book = folder / books[k].first;
    ASSERT_TRUE(fs::is_regular_file(book)) << book;
    EXPECT_TRUE(ReadFileBytes(book) == ReadFileBytes(ServedPdf(service_info_, books[k].second))) << book;
  }
  EXPECT_FALSE(fs::exists(folder / books[3].first)) << "the unticked book came along";
  EXPECT_TRUE(PanelShows(GrabStatusBar(), kActivityPanel, U("下载完成 3 本")));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// The line drops in the middle of the book: the program tries again by
// itself, continues where the bytes stopped, and opens the whole book.
TEST_F(ProgramEndToEnd, ADownloadCutHalfwayContinuesAndOpensTheWholeBook) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(MakeHome());
  ASSERT_NO_FATAL_FAILURE(StartWithOneBook("slow-20mb"));
  const fs::path served = ServedPdf(service_info_, "big-20mb");

  const std::size_t openedBefore = home_->OpenedFiles().size();
  const std::size_t requestsBefore = service_->AccessLog().size();
  ClickClient(kOpenButton.center());
  ASSERT_TRUE(PollUntil([&] { return fs::exists(PartialBook()) && fs::file_size(PartialBook()) > 6000000; }, 30000))
      << "the download never got going";
  service_->KillWorkers();
  ASSERT_TRUE(PollUntil([&] { return home_->OpenedFiles().size() > openedBefore; }, 60000))
      << "the book was never opened after the cut";
  EXPECT_EQ(fs::path(home_->OpenedFiles().back()), Book());
  EXPECT_TRUE(ReadFileBytes(Book()) == ReadFileBytes(served)) << "the book differs from the one the service serves";
  EXPECT_FALSE(fs::exists(PartialBook()));
  std::vector<std::string> resumed;
  const std::vector<std::string> requests = service_->AccessLog();
  for (std::size_t i = requestsBefore; i < requests.size(); ++i)
    if (requests[i].find("slow-20mb") != std::string::npos && requests[i].find("\" 206 ") != std::string::npos)
      resumed.push_back(requests[i]);
  ASSERT_EQ(resumed.size(), 1u) << "one request continued the book";
  std::printf("the continuing request: %s\n", resumed[0].c_str());
  EXPECT_TRUE(PanelShows(GrabStatusBar(), kActivityPanel, U("下载完成")));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// A file-size limit fails the save like any write: the error is reported,
// the program goes on, and the old books.xl stays whole.
TEST_F(ProgramEndToEnd, AFileSizeLimitFailsTheSaveWithAReportAndTheProgramGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(MakeHome());
  MakeProgramFolder();
  WriteBooksFile(ProgramFolder() / "books.xl", NumberedBooks(3));
  const std::string before = ReadFileBytes(ProgramFolder() / "books.xl");
  x_.MovePointer(kPointerParking);
  window_ = 0;
  ASSERT_TRUE(program_.Start(folder_->Program(), home_->Environment(), log_, 1000000));
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  ASSERT_TRUE(WaitForPanels(U("总数 3"), U("加载完成"), 60000)) << "the books were not listed";

  x_.AskToClose(ProgramWindow());
  const QString errorCaption = U("澄页电子教科书下载");
  ASSERT_TRUE(
      PollUntil([&] { return x_.FindWindowTitled(errorCaption, program_.Pid()) != 0 || !program_.Running(); }, 30000));
  EXPECT_TRUE(program_.Running()) << "the limit ended the program";
  const x11::WindowId box = x_.FindWindowTitled(errorCaption, program_.Pid());
  ASSERT_NE(box, 0u) << "no error box";
  EXPECT_NE(x_.FindWindowByTitle(kTitle, program_.Pid()), 0u) << "the first refusal keeps the window";
  EXPECT_TRUE(ReadFileBytes(ProgramFolder() / "books.xl") == before);

  // The save keeps failing: the next close tries once more and goes.
  x_.FocusWindow(box);
  x_.PressKey("Return");
  ASSERT_TRUE(PollUntil([&] { return x_.FindWindowTitled(errorCaption, program_.Pid()) == 0; }, 10000));
  x_.AskToClose(ProgramWindow());
  ASSERT_TRUE(program_.WaitForExit(30000)) << "a save that keeps failing holds the window";
  EXPECT_EQ(program_.ExitCode(), 0);
  EXPECT_TRUE(ReadFileBytes(ProgramFolder() / "books.xl") == before) << "the old catalogue stays whole";
  for (const auto& entry : fs::directory_iterator(ProgramFolder()))
    EXPECT_EQ(entry.path().filename().string().rfind(".books.xl.", 0), std::string::npos)
        << "left behind: " << entry.path();
}

// Started by root with the browser engine's sandbox on (from a menu of a
// desktop logged in as root), the program says in Chinese that it must not
// run as root, and ends; it never turns the sandbox off itself.
TEST_F(ProgramEndToEnd, AsRootWithTheSandboxOnItSaysSoAndEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start it as root";
  home_ = std::make_unique<e2e::DesktopHome>();
  folder_ = std::make_unique<e2e::ProgramFolder>(DEMO_PROGRAM);
  QProcessEnvironment environment = home_->Environment();
  environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
  ASSERT_NO_FATAL_FAILURE(StartProgram({}, environment));
  const QString errorCaption = U("澄页电子教科书下载");
  x11::WindowId box = 0;
  ASSERT_TRUE(PollUntil(
      [&] {
        box = x_.FindWindowTitled(errorCaption, program_.Pid());
        return box != 0 || !program_.Running();
      },
      30000));
  ASSERT_NE(box, 0u) << "the program ended without a box:\n" << ReadFileBytes(log_);
  EXPECT_EQ(x_.FindWindowByTitle(kTitle, program_.Pid()), 0u);
  x_.FocusWindow(box);
  x_.PressKey("Return");
  ASSERT_TRUE(program_.WaitForExit(10000)) << "the program went on after the box";
  EXPECT_EQ(program_.ExitCode(), 1);
  EXPECT_EQ(ReadFileBytes(log_), "") << "nothing for the terminal";
}

// The demo build copied without the service.env that scripts/run.sh writes
// beside it cannot reach any service: it says so and ends.
TEST_F(ProgramEndToEnd, TheDemoBuildWithoutItsServiceFileSaysSoAndEnds) {
  home_ = std::make_unique<e2e::DesktopHome>();
  folder_ = std::make_unique<e2e::ProgramFolder>(DEMO_PROGRAM);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const QString errorCaption = U("澄页电子教科书下载");
  x11::WindowId box = 0;
  ASSERT_TRUE(PollUntil(
      [&] {
        box = x_.FindWindowTitled(errorCaption, program_.Pid());
        return box != 0 || !program_.Running();
      },
      30000));
  ASSERT_NE(box, 0u) << "the program ended without an error box";
  EXPECT_EQ(x_.FindWindowByTitle(kTitle, program_.Pid()), 0u) << "a window that could reach no service";
  x_.FocusWindow(box);
  x_.PressKey("Return");
  ASSERT_TRUE(program_.WaitForExit(10000)) << "the program went on after the error box";
  EXPECT_EQ(program_.ExitCode(), 1);
}

// The package as a person installs it: cpack makes it from this build,
// apt-get installs it, the program starts from /usr/bin with a fresh home,
// imports, downloads a book and is closed, and apt-get purge takes it away
// again. The packaged program is this build's program for a sample service
// on 127.0.0.1:443 (chengye-textbooks-package-test); CTest runs this test in
// a network namespace of its own, where that port is always free.
class InstalledPackage : public ProgramEndToEnd {
 protected:
  void TearDown() override {
    ProgramEndToEnd::TearDown();
    // A failed test must not leave the package behind, nor what a program
    // that took /usr/bin for its own folder wrote there.
    if (installed_) {
      QString output;
      if (Apt({QStringLiteral("purge"), QStringLiteral("chengye-textbooks")}, &output) != 0)
        ADD_FAILURE() << "apt-get purge after the failure: " << output.toStdString();
    }
    std::error_code ec;
    for (const fs::path& stray : strays_) fs::remove_all(stray, ec);
  }

  static int Apt(QStringList arguments, QString* output) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    arguments.prepend(QStringLiteral("-y"));
    // Another apt or dpkg at work holds the lock: wait for it.
    arguments.prepend(QStringLiteral("-oDPkg::Lock::Timeout=120"));
    return e2e::RunCommand(QStringLiteral("apt-get"), arguments, environment, 300000, output);
  }

  // Every package the machine knows, with its version and state.
  static std::string PackageStates() {
    QString output;
    e2e::RunCommand(QStringLiteral("dpkg-query"),
                    {QStringLiteral("-W"), QStringLiteral("-f=${binary:Package} ${Version} ${db:Status-Abbrev}\\n")},
                    QProcessEnvironment::systemEnvironment(), 60000, &output);
    return output.toStdString();
  }

  static bool KnownToDpkg() {
    return e2e::RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("chengye-textbooks")},
                           QProcessEnvironment::systemEnvironment(), 60000) == 0;
  }

  static std::vector<fs::path> PackageFiles() {
    QString output;
    e2e::RunCommand(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("chengye-textbooks")},
                    QProcessEnvironment::systemEnvironment(), 60000, &output);
    std::vector<fs::path> files;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (fs::is_regular_file(line.toStdString())) files.emplace_back(line.toStdString());
    return files;
  }

  bool installed_ = false;
  // The program's files beside it in /usr/bin, which were not there before.
  std::vector<fs::path> strays_;
};

TEST_F(InstalledPackage, InstallsRunsKeepsItsFilesInTheUsersFoldersAndUninstallsCleanly) {
  ASSERT_FALSE(KnownToDpkg()) << "chengye-textbooks is already installed here; this test installs and removes it, "
                                 "so remove it first: apt-get purge chengye-textbooks";
  const std::string packagesBefore = PackageStates();
  const fs::path program = "/usr/bin/chengye-textbooks";
  for (const char* name : {"books.xl", "assets"}) {
    ASSERT_FALSE(fs::exists(program.parent_path() / name)) << program.parent_path() / name << " is there already";
    strays_.push_back(program.parent_path() / name);
  }

  // The package, from this build's tree.
  TempDir packageDir;
  QElapsedTimer timer;
  timer.start();
  QString output;
  ASSERT_EQ(e2e::RunCommand(QStringLiteral(CPACK_COMMAND),
                            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                             QStringLiteral(PACKAGE_TEST_CPACK_CONFIG), QStringLiteral("-B"),
                             QString::fromStdString(packageDir.path().string())},
                            QProcessEnvironment::systemEnvironment(), 300000, &output),
            0)
      << output.toStdString();
  PrintFigure("cpack -G DEB", Milliseconds(timer));
  const fs::path package = packageDir / "chengye-textbooks_1.3_amd64.deb";
  ASSERT_TRUE(fs::exists(package)) << output.toStdString();

  timer.start();
  ASSERT_EQ(Apt({QStringLiteral("install"), QStringLiteral("--no-install-recommends"),
                 QString::fromStdString(package.string())},
                &output),
            0)
      << output.toStdString();
  installed_ = true;
  PrintFigure("apt-get install ./chengye-textbooks_1.3_amd64.deb", Milliseconds(timer));
  ASSERT_TRUE(fs::is_regular_file(program));
  const std::vector<fs::path> files = PackageFiles();
  EXPECT_EQ(files.size(), 11u)
      << "the program, its companion, their certificate bundle, the desktop entry, six icons and the metainfo";
  // The bundle the programs were built with ships in the package, and no
  // program holds the build machine's path to it.
  const fs::path bundle = "/usr/share/chengye-textbooks/ca.pem";
  EXPECT_TRUE(fs::is_regular_file(bundle));
  for (const fs::path& installed : {program, fs::path("/usr/bin/chengye-textbooks-cli")})
    EXPECT_EQ(ReadFileBytes(installed).find(PACKAGE_TEST_SERVICE_DIR "/ca.pem"), std::string::npos)
        << installed << " names the build folder's " PACKAGE_TEST_SERVICE_DIR "/ca.pem";

  ASSERT_NO_FATAL_FAILURE(StartService(PACKAGE_TEST_SERVICE_DIR, e2e::SampleServiceControl::Ports{443, 80}));
  const FilterExpectation all = ExpectedStageFilter(service_info_, 0);
  ASSERT_EQ(all.listed, 3600);
  EXPECT_TRUE(ReadFileBytes(bundle) == ReadFileBytes(service_info_.caBundle))
      << "the service's authority is not the one the package trusts";

  // A fresh home as a Chinese desktop sets it up, with no XDG variables: the
  // program finds its folders from HOME and user-dirs.dirs alone.
  home_ = std::make_unique<e2e::DesktopHome>();
  const fs::path home = home_->Path();
  {
    std::ofstream userDirs(home / ".config" / "user-dirs.dirs");
    userDirs << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  }
  QProcessEnvironment environment = home_->Environment();
  environment.remove(QStringLiteral("XDG_DATA_HOME"));
  environment.remove(QStringLiteral("XDG_CONFIG_HOME"));

  // Run where the build folder cannot be reached, as on another computer:
  // a file system of its own over it, in a mount namespace of the
  // program's own. The program keeps its process through the wrapper's
  // exec.
  TempDir wrapperDir;
  const fs::path elsewhere = wrapperDir / "without-the-build-folder";
  WriteFileBytes(elsewhere, "#!/bin/sh\nexec unshare --mount -- sh -c 'mount -t tmpfs tmpfs \"$0\" && exec \"$@\"' '" +
                                std::string(BUILD_FOLDER) + "' \"$@\"\n");
  fs::permissions(elsewhere, fs::perms::owner_all);

  QString listed;
  ASSERT_EQ(e2e::RunCommand(QString::fromStdString(elsewhere.string()),
                            {QStringLiteral("/usr/bin/chengye-textbooks-cli"), QStringLiteral("list")}, environment,
                            120000, &listed),
            0)
      << listed.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("共 3600 本"))) << listed.toStdString();

  const fs::path companionCache = home / ".local" / "share" / "chengye-textbooks" / "books.xl";
  ASSERT_TRUE(fs::exists(companionCache)) << "the companion kept no books.xl in the user's data folder";
  fs::remove(companionCache);
  fs::remove(companionCache.string() + ".version");
  fs::remove(companionCache.string() + ".more");

  // The window the same way.
  const fs::path wrappedWindow = wrapperDir / "chengye-textbooks";
  WriteFileBytes(wrappedWindow, "#!/bin/sh\nexec '" + elsewhere.string() + "' " + program.string() + "\n");
  fs::permissions(wrappedWindow, fs::perms::owner_all);
  ASSERT_NO_FATAL_FAILURE(StartProgram(wrappedWindow, environment));
  ASSERT_NO_FATAL_FAILURE(WaitForWindow());
  ASSERT_TRUE(PollUntil(
      [&] {
        const QImage bar = GrabStatusBar();
        return PanelShows(bar, kActivityPanel, U("读取完成")) && PanelShows(bar, kCataloguePanel, U("总数 3600"));
      },
      90000))
      << "no \"读取完成\" with \"总数 3600\" from the installed program";

  ASSERT_NE(ProgramWindow(), 0u) << "the program's window is gone";
  x_.FocusWindow(window_);
  ClickClient(kFirstRowTitle);
  OpenTimes open;
  const std::optional<fs::path> opened = OpenAndWaitForHandler(&open, 60000);
  ASSERT_TRUE(opened.has_value()) << "the PDF handler was never started";
  EXPECT_EQ(opened->parent_path(), home / "下载" / "澄页教科书");
  EXPECT_TRUE(ReadFileBytes(*opened) == ReadFileBytes(ServedPdf(service_info_, all.firstId)))
      << *opened << " is not the PDF the service serves for " << all.firstId;

  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const fs::path cache = home / ".local" / "share" / "chengye-textbooks" / "books.xl";
  ASSERT_TRUE(fs::exists(cache)) << "no books.xl in the user's data folder after the close";
  EXPECT_EQ(fs::file_size(cache), 1050000u);
  EXPECT_EQ(fs::file_size(cache.string() + ".more"), 32u + 600u * 350u);
  EXPECT_FALSE(fs::exists(program.parent_path() / "books.xl"));
  EXPECT_FALSE(fs::exists(program.parent_path() / "assets"));

  timer.start();
  ASSERT_EQ(Apt({QStringLiteral("purge"), QStringLiteral("chengye-textbooks")}, &output), 0) << output.toStdString();
  installed_ = false;
  PrintFigure("apt-get purge chengye-textbooks", Milliseconds(timer));
  EXPECT_FALSE(KnownToDpkg());
  for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << "left behind: " << file;
  EXPECT_EQ(PackageStates(), packagesBefore) << "the machine's packages are not as they were";
}

}  // namespace
