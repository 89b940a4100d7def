// The Windows window as users get it: the program from the sample zip,
// unpacked into a folder with a Chinese name, run by wine in a fresh prefix
// of its own on a virtual display, against the sample service that runs
// here and names itself localhost. This driver runs natively and works the
// window only from outside, as a user does: real pointer and key events
// through XTest, and what the screen shows. A stand-in viewer registered
// for .pdf in the prefix's registry tells which file the window handed to
// the shell.
//
// From the environment (tests/windows/CMakeLists.txt): WINDOW_FOLDER, the
// unpacked zip's folder; WINDOW_WINE_HOME, where the prefix goes;
// SAMPLE_SERVICE_DIR; VIEWER, the stand-in viewer; WINE; DISPLAY, the
// virtual display xvfb-run made.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
// Last: Xlib's macros (None, Bool, Status, ...) would rename what the
// headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set: run this through CTest");
  return value;
}

const std::string kTitle = "澄页电子教科书下载 v1.3";

// The window table, in client pixels.
constexpr int kClientWidth = 1147;
constexpr int kClientHeight = 711;
constexpr int kListWidth = 673;
constexpr int kLogTop = 573;
constexpr int kGroupTop = 643;
constexpr int kStatusTop = 692;
constexpr int kRowPitch = 21;  // 20 pixels and the line
constexpr int kTolerance = 2;

struct Rgb {
  int R = 0, G = 0, B = 0;
  bool operator==(const Rgb&) const = default;
  bool Near(Rgb other, int tolerance) const {
    return std::abs(R - other.R) <= tolerance && std::abs(G - other.G) <= tolerance &&
           std::abs(B - other.B) <= tolerance;
  }
  bool Dark() const { return R < 120 && G < 120 && B < 120; }
  // A glyph's ink, its smoothed edges included, and not a highlight's
  // colour nor the text on it.
  bool Ink() const { return std::max({R, G, B}) < 230; }
};

struct InkRows {
  int First = -1;
  int Last = -1;
};

class Shot;
InkRows InkRowsOf(const Shot& shot, int left, int top, int right, int bottom);
std::vector<int> InkRuns(const Shot& shot, int left, int top, int right, int bottom);

// A grab of part of the window's client area.
class Shot {
 public:
  Shot(int left, int top, int width, int height, std::vector<Rgb> pixels)
      : left_(left), top_(top), width_(width), height_(height), pixels_(std::move(pixels)) {}
  // In client coordinates.
  Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>((y - top_) * width_ + (x - left_))]; }
  int Count(int left, int top, int right, int bottom, const std::function<bool(Rgb)>& wanted) const {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += wanted(At(x, y)) ? 1 : 0;
    return count;
  }
  const std::vector<Rgb>& Pixels() const { return pixels_; }
  // As a binary PPM, for a person to look at.
  void Save(const fs::path& file) const {
    std::string bytes = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    for (const Rgb& pixel : pixels_) {
      bytes += static_cast<char>(pixel.R);
      bytes += static_cast<char>(pixel.G);
      bytes += static_cast<char>(pixel.B);
    }
    WriteFileBytes(file, bytes);
  }
  bool SameArea(int left, int top, int otherLeft, int otherTop, int width, int height) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!At(left + x, top + y).Near(At(otherLeft + x, otherTop + y), 0)) return false;
    return true;
  }
  // The first x (or y) from `from` towards `to` whose pixel differs from the
  // one at `from`; -1 when none does.
  int EdgeAlongRow(int y, int from, int to) const {
    const Rgb start = At(from, y);
    for (int x = from; x != to; x += from < to ? 1 : -1)
      if (!At(x, y).Near(start, 12)) return x;
    return -1;
  }
  int EdgeAlongColumn(int x, int from, int to) const {
    const Rgb start = At(x, from);
    for (int y = from; y != to; y += from < to ? 1 : -1)
      if (!At(x, y).Near(start, 12)) return y;
    return -1;
  }

 private:
  int left_, top_, width_, height_;
  std::vector<Rgb> pixels_;
};

// The first and the last row of an area with ink.
InkRows InkRowsOf(const Shot& shot, int left, int top, int right, int bottom) {
  InkRows rows;
  for (int y = top; y < bottom; ++y)
    if (shot.Count(left, y, right, y + 1, [](Rgb pixel) { return pixel.Ink(); }) > 0) {
      if (rows.First < 0) rows.First = y;
      rows.Last = y;
    }
  return rows;
}

// Where each run of rows with ink starts: a blank row ends a run.
std::vector<int> InkRuns(const Shot& shot, int left, int top, int right, int bottom) {
  std::vector<int> starts;
  bool inRun = false;
  for (int y = top; y < bottom; ++y) {
    const bool ink = shot.Count(left, y, right, y + 1, [](Rgb pixel) { return pixel.Ink(); }) > 0;
    if (ink && !inRun) starts.push_back(y);
    inRun = ink;
  }
  return starts;
}

// The X server as a user sees it: the window, the pointer and the keys.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("no X display: run this under xvfb-run");
  }
  ~Screen() { XCloseDisplay(display_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The program's mapped top-level window with the given title; 0 when it
  // is not there (yet).
  Window FindWindow(const std::string& title) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display_, children[i], name, 0, 1024, False, utf8, &type, &format, &items, &after,
                             &value) == Success &&
          value) {
        if (std::string(reinterpret_cast<char*>(value), items) == title) found = children[i];
        XFree(value);
      }
    }
    if (children) XFree(children);
    return found;
  }

  void Use(Window window) {
    window_ = window;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &originX_, &originY_, &child);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

  Shot Grab(int left, int top, int width, int height) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), originX_ + left, originY_ + top,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("cannot grab the screen");
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        pixels.push_back({static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                          static_cast<int>(pixel & 0xFF)});
      }
    XDestroyImage(image);
    return {left, top, width, height, std::move(pixels)};
  }
  Shot GrabAll() { return Grab(0, 0, width_, height_); }

  // A click of `button` (1 left, 2 middle, 3 right) at a point of the
  // client area.
  void Click(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(display_, -1, originX_ + x, originY_ + y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
  }
  // The window's frame on the screen, as the X server places it.
  std::array<int, 4> Frame() {
    Window root = 0, parent = window_, *children = nullptr;
    unsigned count = 0;
    // Up to the window the manager (or wine itself) put on the root.
    for (Window at = window_; XQueryTree(display_, at, &root, &parent, &children, &count); at = parent) {
      if (children) XFree(children);
      if (parent == root || parent == 0) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, at, &attributes);
        return {attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
      }
    }
    return {};
  }
  // A viewable window laid over the others (a dropped list, a menu), in
  // screen pixels; none while there is none.
  std::optional<std::array<int, 4>> Popup() {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<std::array<int, 4>> found;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable ||
          !attributes.override_redirect || attributes.width < 20 || attributes.height < 20)
        continue;
      found = std::array<int, 4>{attributes.x, attributes.y, attributes.width, attributes.height};
    }
    if (children) XFree(children);
    return found;
  }
  // A grab of part of the screen, in screen pixels.
  Shot GrabScreen(int left, int top, int width, int height) {
    return Grab(left - originX_, top - originY_, width, height);
  }
  int ScreenWidth() { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() { return DisplayHeight(display_, DefaultScreen(display_)); }
  // A window manager's close request: WM_PROTOCOLS / WM_DELETE_WINDOW.
  void AskToClose() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
  }
  // Keys by X keysym name, pressed together and released in reverse.
  void Keys(std::initializer_list<const char*> names) {
    std::vector<KeyCode> codes;
    for (const char* name : names) codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
      XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
  int originX_ = 0, originY_ = 0, width_ = 0, height_ = 0;
};

// The prefix, made once for the suite, with the stand-in viewer as the
// program for PDF files; its wine server ends with the suite.
class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    const fs::path home = Variable("WINDOW_WINE_HOME");
    fs::remove_all(home);
    fs::create_directories(home / "viewer");
    setenv("WINEPREFIX", (home / "prefix").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      setenv(name, (home / "xdg").c_str(), 1);
    ChildProcess boot(Variable("WINE"), {"wineboot", "--init"});
    ASSERT_EQ(boot.Wait(180s), 0) << boot.Err();
    // A screen of another density, as Windows' display settings give it.
    if (const char* dpi = std::getenv("WINDOW_DPI")) {
      ChildProcess reg(Variable("WINE"), {"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                          "REG_DWORD", "/d", dpi, "/f"});
      ASSERT_EQ(reg.Wait(60s), 0) << reg.Err();
    }
    fs::copy_file(Variable("VIEWER"), home / "viewer" / "stand-in-viewer.exe");
    const std::string viewer = "Z:" + (home / "viewer" / "stand-in-viewer.exe").string();
    Register("HKCR\\.pdf", "pdffile");
    std::string command = "\"";
    command += Windows(viewer);
    command += "\" \"%1\"";
    Register("HKCR\\pdffile\\shell\\open\\command", command);
  }
  void TearDown() override {
    ChildProcess end("/usr/bin/env", {"wineserver", "-k"});
    end.Wait(30s);
  }

  static fs::path OpenedList() { return fs::path(Variable("WINDOW_WINE_HOME")) / "viewer" / "opened.txt"; }

 private:
  static std::string Windows(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  static void Register(const std::string& key, const std::string& value) {
    ChildProcess reg(Variable("WINE"), {"reg", "add", key, "/ve", "/d", value, "/f"});
    ASSERT_EQ(reg.Wait(60s), 0) << reg.Err();
  }
};

// One run of the program for the whole suite, as a user's session: each
// test goes on from where the one before left the window.
class WindowSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    fs::copy(Variable("WINDOW_FOLDER"), Folder(), fs::copy_options::recursive);
    program_ = std::make_unique<ChildProcess>(Variable("WINE"),
                                              std::vector<std::string>{(Folder() / "chengye-textbooks.exe").string()});
    screen_ = std::make_unique<Screen>();
    Window window = 0;
    if (!WaitFor([&] { return (window = screen_->FindWindow(kTitle)) != 0; }, 60s)) return;
    screen_->Use(window);
    // Drawn: the header row's 序号, the log's hint, the open button's
    // 打开 and the status bar's 状态, and nothing changing any more.
    std::vector<Rgb> before;
    WaitFor(
        [&] {
          const Shot shot = screen_->GrabAll();
          auto dark = [&](int left, int top, int right, int bottom) {
            return shot.Count(left, top, right, bottom, [](Rgb pixel) { return pixel.Dark(); }) > 5;
          };
          const bool drawn = DarkPixels(shot, 0, 0) > 5 && dark(4, kLogTop + 3, 300, kLogTop + 20) &&
                             dark(504, kGroupTop + 10, 649, kGroupTop + 43) &&
                             dark(4, kStatusTop + 3, 46, kClientHeight - 2);
          const bool settled = drawn && shot.Pixels() == before;
          before = shot.Pixels();
          return settled;
        },
        20s);
    columnLines_ = ColumnLines(screen_->GrabAll());
  }
  static void TearDownTestSuite() {
    program_.reset();
    screen_.reset();
    folder_.reset();
  }
  void SetUp() override { ASSERT_NE(screen_->Width(), 0) << "the window never showed: " << program_->Err(); }
  // How the window looked when each test ended, for a person to compare
  // with the window table.
  void TearDown() override {
    if (screen_->Width() == 0 || Program().Wait(0ms)) return;
    const fs::path shots = Variable("WINDOW_SHOTS");
    fs::create_directories(shots);
    screen_->GrabAll().Save(shots /
                            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ppm"));
  }

  static fs::path Folder() { return folder_->path() / "澄页"; }
  static Screen& On() { return *screen_; }
  static ChildProcess& Program() { return *program_; }

  // A grid cell's rectangle in client pixels: inside the list's border,
  // the header row, then data rows from the top.
  static std::array<int, 4> Cell(int column, int row) {
    const int top = 1 + row * kRowPitch;
    const int left = column == 0 ? 1 : columnLines_[static_cast<std::size_t>(column - 1)] + 1;
    return {left, top, columnLines_[static_cast<std::size_t>(column)], top + 20};
  }
  // Where the grid's vertical lines stand, in the header row: after column
  // 0, whose width follows its row numbers, after the title and after the
  // edition.
  static std::array<int, 3> ColumnLines(const Shot& shot) {
    const Rgb line = shot.At(3, 1 + 20);
    std::array<int, 3> lines{};
    std::size_t found = 0;
    for (int x = 2; x < kListWidth && found < lines.size(); ++x)
      if (shot.At(x, 11).Near(line, 0) && shot.At(x, 5).Near(line, 0)) lines[found++] = x;
    return lines;
  }
  static int DarkPixels(const Shot& shot, int column, int row) {
    const auto [left, top, right, bottom] = Cell(column, row);
    return shot.Count(left, top, right, bottom, [](Rgb pixel) { return pixel.Dark(); });
  }

  static std::unique_ptr<TempDir> folder_;
  static std::unique_ptr<ChildProcess> program_;
  static std::unique_ptr<Screen> screen_;
  static std::array<int, 3> columnLines_;
};

std::unique_ptr<TempDir> WindowSession::folder_;
std::unique_ptr<ChildProcess> WindowSession::program_;
std::unique_ptr<Screen> WindowSession::screen_;
std::array<int, 3> WindowSession::columnLines_;

TEST_F(WindowSession, StandsAsTheWindowTableSays) {
  EXPECT_EQ(On().Width(), kClientWidth);
  EXPECT_EQ(On().Height(), kClientHeight);
  const Shot shot = On().GrabAll();
  // The preview pane, white before any page, starts where the list ends.
  EXPECT_NEAR(shot.EdgeAlongRow(300, 700, 600) + 1, kListWidth, kTolerance);
  EXPECT_NEAR(shot.EdgeAlongColumn(900, 300, 700), kLogTop, kTolerance);
  EXPECT_NEAR(shot.EdgeAlongColumn(1000, kGroupTop + 4, 600) + 1, kGroupTop, kTolerance);
  EXPECT_NEAR(shot.EdgeAlongColumn(1000, kClientHeight - 5, 650), kStatusTop, kTolerance);
  // In the group box: the three lists' tops and the buttons' left sides.
  for (const int x : {70, 180, 340}) {
    EXPECT_NEAR(shot.EdgeAlongColumn(x, kGroupTop + 12, kClientHeight), kGroupTop + 16, kTolerance) << x;
    EXPECT_NEAR(shot.EdgeAlongColumn(x, kGroupTop + 26, kClientHeight), kGroupTop + 16 + 19, kTolerance) << x;
  }
  for (const int left : {504, 697, 841})
    EXPECT_NEAR(shot.EdgeAlongRow(kGroupTop + 26, left - 8, left + 20), left, kTolerance) << left;
  // The labels' texts where the table puts them.
  for (const int left : {8, 105, 235})
    EXPECT_GT(shot.Count(left, kGroupTop + 18, left + 26, kGroupTop + 35, [](Rgb pixel) { return pixel.Dark(); }), 10)
        << left;
  // The log's hint is whole: no control of the closed find line covers it.
  EXPECT_GT(
      shot.Count(kListWidth - 94, kLogTop + 2, kListWidth - 4, kLogTop + 18, [](Rgb pixel) { return pixel.Dark(); }),
      20);
  // Grid lines after each 20-pixel row (looked for in column 0, left of
  // its number) and after each column.
  const Rgb line = shot.At(3, 1 + 20);
  for (int row = 0; row < 26; ++row) {
    EXPECT_TRUE(shot.At(3, 1 + row * kRowPitch + 20).Near(line, 0)) << row;
    EXPECT_FALSE(shot.At(3, 1 + row * kRowPitch + 10).Near(line, 0)) << row;
  }
  // Column 0 holds the box and a four-digit row number, at least its 40
  // pixels; the title column gives up what the list's width cannot hold
  // besides, the edition keeps its 273.
  const int zero = columnLines_[0] - 1;
  EXPECT_GE(zero, 40);
  EXPECT_LE(zero, 16 + 4 * 9 + 4);
  EXPECT_LE(columnLines_[1] - columnLines_[0] - 1, 332);
  EXPECT_EQ(columnLines_[2] - columnLines_[1] - 1, 273);
  EXPECT_LT(columnLines_[2], kListWidth - 16) << "the columns fit beside the scroll bar";
  for (const int x : columnLines_) EXPECT_TRUE(shot.At(x, 100).Near(line, 0)) << x;
  // The status bar's panels end at 50, 150 and 350 pixels, panel 3 at the
  // window's outer width less 150 (its frame adds a few pixels).
  std::vector<int> separators;
  const int y = kStatusTop + 2;
  const Rgb bar = shot.At(100, y);
  for (int x = 1; x < kClientWidth - 30; ++x)
    if (!shot.At(x, y).Near(bar, 40) && shot.At(x - 1, y).Near(bar, 40)) separators.push_back(x);
  ASSERT_GE(separators.size(), 4u);
  EXPECT_NEAR(separators[0] + 2, 50, kTolerance);
  EXPECT_NEAR(separators[1] + 2, 150, kTolerance);
  EXPECT_NEAR(separators[2] + 2, 350, kTolerance);
  EXPECT_GE(separators.back() + 2, kClientWidth - 150 - kTolerance);
  EXPECT_LE(separators.back() + 2, kClientWidth - 150 + 16);
}

TEST_F(WindowSession, ListsTheCatalogueOnceFetched) {
  // Titles appear once the import has listed the books; the header and
  // the row numbers were there from the start. Row 1, the current one,
  // shows its text in the highlight's colours.
  EXPECT_TRUE(WaitFor([] { return DarkPixels(On().Grab(0, 0, kListWidth, 600), 1, 25) > 20; }, 60s));
  const Shot shot = On().Grab(0, 0, kListWidth, 600);
  for (int row = 2; row <= 25; ++row) {
    EXPECT_GT(DarkPixels(shot, 0, row), 3) << row;  // its number
    EXPECT_GT(DarkPixels(shot, 1, row), 20) << row;
  }
  // Text sits 5 pixels below a cell's top, in its glyph box.
  const auto [left, top, right, bottom] = Cell(1, 2);
  int textTop = -1;
  for (int y = top; y < bottom && textTop < 0; ++y)
    if (shot.Count(left, y, right, y + 1, [](Rgb pixel) { return pixel.Dark(); }) > 0) textTop = y;
  EXPECT_NEAR(textTop, top + 5, kTolerance);
}

TEST_F(WindowSession, FiltersByThePickedEdition) {
  // 版本: the list opens, two items down is 人教版.
  On().Click(272 + 60, kGroupTop + 26);
  On().Keys({"Down"});
  On().Keys({"Down"});
  On().Keys({"Return"});
  // Every listed book then shows the same edition: the same pixels in
  // column 2 of every row of a band (row 1, current, in the highlight).
  EXPECT_TRUE(WaitFor(
      [] {
        const Shot shot = On().Grab(0, 0, kListWidth, 600);
        for (int row = 4; row <= 25; ++row) {
          const auto [left, top, right, bottom] = Cell(2, row);
          const auto [firstLeft, firstTop, firstRight, firstBottom] = Cell(2, row % 2 == 1 ? 3 : 2);
          if (!shot.SameArea(left, top, firstLeft, firstTop, right - left, bottom - top)) return false;
        }
        return DarkPixels(shot, 2, 2) > 20;
      },
      20s));
}

// F5 wherever the focus is (here on the list): the service's version file
// asked for again, and the refresh's word in status panel 2.
TEST_F(WindowSession, AsksForANewCatalogueOnF5) {
  const fs::path transfers = fs::path(Variable("SAMPLE_SERVICE_DIR")) / "logs" / "transfers.log";
  auto versionRequests = [&] {
    const std::string log = ReadFileBytes(transfers);
    std::size_t count = 0;
    for (std::size_t at = log.find("data_version.json"); at != std::string::npos;
         at = log.find("data_version.json", at + 1))
      ++count;
    return count;
  };
  const std::size_t before = versionRequests();
  auto panel2 = [] { return On().Grab(152, kStatusTop + 2, 196, kClientHeight - kStatusTop - 4).Pixels(); };
  const std::vector<Rgb> shown = panel2();
  On().Keys({"F5"});
  EXPECT_TRUE(WaitFor([&] { return versionRequests() > before && panel2() != shown; }, 20s));
}

TEST_F(WindowSession, PreviewsAPageAndTheNext) {
  simdjson::dom::parser parser;
  const auto summary = parser.load((fs::path(Variable("SAMPLE_SERVICE_DIR")) / "catalogue-summary.json").string());
  auto colour = [&](const char* page) {
    const simdjson::dom::array rgb = summary["page_colours"][page];
    return Rgb{static_cast<int>(int64_t(rgb.at(0))), static_cast<int>(int64_t(rgb.at(1))),
               static_cast<int>(int64_t(rgb.at(2)))};
  };
  auto pagePixels = [](Rgb page) {
    const Shot shot = On().Grab(kListWidth, 0, kClientWidth - kListWidth, kLogTop);
    return shot.Count(kListWidth, 0, kClientWidth, kLogTop, [&](Rgb pixel) { return pixel.Near(page, 8); });
  };
  const auto [left, top, right, bottom] = Cell(1, 1);
  On().Click((left + right) / 2, (top + bottom) / 2);
  // The page drawn as tall as the pane: its colour from the top to the
  // bottom of the pane.
  EXPECT_TRUE(WaitFor([&] { return pagePixels(colour("1")) > 50000; }, 20s));
  const Shot shot = On().Grab(kListWidth, 0, kClientWidth - kListWidth, kLogTop);
  EXPECT_TRUE(shot.At(kListWidth + 5, 2).Near(colour("1"), 8));
  EXPECT_TRUE(shot.At(kListWidth + 5, kLogTop - 3).Near(colour("1"), 8));
  On().Click(697 + 40, kGroupTop + 26);  // 下一页
  EXPECT_TRUE(WaitFor([&] { return pagePixels(colour("2")) > 50000; }, 20s));
  EXPECT_EQ(pagePixels(colour("1")), 0);
}

// Ctrl+F opens the find line under the list; a typed text moves the
// current row to the first listed title that holds it and says which of
// how many it is; Escape closes the line.
TEST_F(WindowSession, FindsATitleFromTheFindLine) {
  auto highlighted = [](int row) {
    const Shot shot = On().Grab(0, 0, kListWidth, 600);
    const auto [left, top, right, bottom] = Cell(2, row);
    return shot.At(left + 2, top + 2);
  };
  const Rgb highlight = highlighted(1);
  ASSERT_FALSE(highlighted(2).Near(highlight, 10));
  const auto [left, top, right, bottom] = Cell(1, 2);
  On().Click((left + right) / 2, (top + bottom) / 2);  // the list has the focus
  On().Keys({"Control_L", "f"});
  On().Keys({"1"});  // 必修1, 选修1, ...
  // The count, left in its place; the list's scroll bar, right of it,
  // comes back when the line closes.
  auto foundLabel = [] {
    return On()
        .Grab(kListWidth - 94, kLogTop - 20, 90, 16)
        .Count(kListWidth - 94, kLogTop - 20, kListWidth - 24, kLogTop - 4, [](Rgb pixel) { return pixel.Dark(); });
  };
  EXPECT_TRUE(WaitFor([&] { return foundLabel() > 10; }, 10s));
  // The found count and the grid repaint on their own: wait for the row.
  EXPECT_TRUE(WaitFor([&] { return !highlighted(2).Near(highlight, 10); }, 10s))
      << "the current row moved to a title with 1";
  On().Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return foundLabel() == 0; }, 10s));
}

TEST_F(WindowSession, DownloadsTheBookAndHandsItToTheViewer) {
  On().Click(504 + 70, kGroupTop + 26);  // 打开, for the book of row 1
  std::string opened;
  EXPECT_TRUE(WaitFor(
      [&] {
        opened = ReadFileBytes(WinePrefix::OpenedList());
        return !opened.empty();
      },
      60s));
  ASSERT_FALSE(opened.empty());
  // The path the shell passed on names a file in assets\ beside the program.
  const std::string line = opened.substr(0, opened.find('\n'));
  ASSERT_TRUE(line.find("\\澄页\\assets\\") != std::string::npos) << line;
  const std::string name = line.substr(line.rfind('\\') + 1);
  // The edition picked: "<title>_人教版.pdf", or with the id's start
  // before ".pdf" for a title and edition that another book shares.
  EXPECT_TRUE(name.find("_人教版") != std::string::npos && name.ends_with(".pdf")) << name;
  const std::string book = ReadFileBytes(Folder() / "assets" / name);
  EXPECT_TRUE(book.starts_with("%PDF-")) << name;
  EXPECT_GT(book.size(), 9999u);
}

// Two books ticked with their boxes in column 0 arrive together on one
// press of 打开, and their rows' texts turn green, as every book's in the
// folder.
TEST_F(WindowSession, DownloadsTickedBooksTogetherAndMarksThem) {
  auto booksInFolder = [] {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder() / "assets", ec))
      count += entry.path().extension() == ".pdf" ? 1 : 0;
    return count;
  };
  auto green = [](int row) {
    const Shot shot = On().Grab(0, 0, kListWidth, 600);
    const auto [left, top, right, bottom] = Cell(1, row);
    return shot.Count(left, top, right, bottom, [](Rgb pixel) { return pixel.Near({0, 128, 0}, 40); });
  };
  const std::size_t before = booksInFolder();
  EXPECT_EQ(green(2), 0);
  EXPECT_EQ(green(3), 0);
  for (const int row : {2, 3}) {
    const auto [left, top, right, bottom] = Cell(0, row);
    On().Click(left + 7, (top + bottom) / 2);
  }
  On().Click(504 + 70, kGroupTop + 26);  // 打开
  EXPECT_TRUE(WaitFor([&] { return booksInFolder() == before + 2; }, 60s));
  EXPECT_TRUE(WaitFor([&] { return green(2) > 20 && green(3) > 20; }, 20s));
}

// The three labels and the dropped lists' items draw their characters
// whole, and the items stand apart by at least one blank row.
TEST_F(WindowSession, LabelsAndItemsDrawWholeAndApart) {
  const Shot group = On().Grab(0, kGroupTop, kListWidth, kClientHeight - kGroupTop);
  for (const int left : {8, 105, 235}) {
    const InkRows ink = InkRowsOf(group, left, kGroupTop + 12, left + 26, kGroupTop + 44);
    EXPECT_GE(ink.Last - ink.First + 1, 12) << "label at " << left << ": its characters' full height";
    EXPECT_LT(ink.Last, kGroupTop + 44) << left;
  }
  // 科目: its items below it, 全部 on the highlight.
  On().Click(136 + 40, kGroupTop + 26);
  const int top = kGroupTop + 16 + 20;
  std::vector<int> runs;
  std::unique_ptr<Shot> dropped;
  ASSERT_TRUE(WaitFor(
      [&] {
        dropped = std::make_unique<Shot>(On().Grab(137, top, 60, 8 * 16));
        runs = InkRuns(*dropped, 138, top, 190, top + 8 * 16);
        return runs.size() >= 6;
      },
      10s));
  dropped->Save(fs::path(Variable("WINDOW_SHOTS")) / "DroppedSubjects.ppm");
  On().Keys({"Escape"});
  // Seven items below the highlighted one, each its own run of ink.
  EXPECT_GE(runs.size(), 7u);
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_GE(runs[i] - runs[i - 1], 12) << i;
}

// Tab goes from the list through the filter lists, the buttons, the page
// and the log, and back to the list; the log keeps no Tab.
TEST_F(WindowSession, TabGoesRoundEveryControl) {
  const auto [left, top, right, bottom] = Cell(1, 8);
  On().Click((left + right) / 2, (top + bottom) / 2);
  const std::vector<Rgb> log = On().Grab(0, kLogTop, kClientWidth, 70).Pixels();
  auto box = [] {
    const auto [boxLeft, boxTop, boxRight, boxBottom] = Cell(0, 8);
    return On().Grab(0, 0, kListWidth, 600).Count(boxLeft + 2, boxTop + 3, boxLeft + 13, boxBottom - 3, [](Rgb pixel) {
      return pixel.Dark();
    });
  };
  const int unticked = box();
  for (int control = 0; control < 9; ++control) On().Keys({"Tab"});
  On().Keys({"space"});  // the list has the focus again: Space ticks its row
  EXPECT_TRUE(WaitFor([&] { return box() > unticked + 5; }, 10s));
  On().Keys({"space"});
  EXPECT_TRUE(WaitFor([&] { return box() == unticked; }, 10s));
  EXPECT_EQ(On().Grab(0, kLogTop, kClientWidth, 70).Pixels(), log) << "nothing typed into the log";
}

// Any button ticks a box in column 0, and no menu opens there; on the
// titles the menu opens, with a frame round the row its commands are for.
TEST_F(WindowSession, ColumnZeroTicksAndTheMenuFramesItsRow) {
  auto boxInk = [](int row) {
    const auto [left, top, right, bottom] = Cell(0, row);
    return On().Grab(0, 0, kListWidth, 600).Count(left + 2, top + 3, left + 13, bottom - 3, [](Rgb pixel) {
      return pixel.Dark();
    });
  };
  const int unticked = boxInk(5);
  const std::vector<Rgb> below = On().Grab(0, 7 * kRowPitch, kListWidth, 8 * kRowPitch).Pixels();
  const auto [left, top, right, bottom] = Cell(0, 5);
  On().Click(left + 7, (top + bottom) / 2, 3);
  EXPECT_TRUE(WaitFor([&] { return boxInk(5) > unticked + 5; }, 10s)) << "a right press ticks";
  EXPECT_EQ(On().Grab(0, 7 * kRowPitch, kListWidth, 8 * kRowPitch).Pixels(), below) << "and opens no menu";
  On().Click(left + 7, (top + bottom) / 2, 2);
  EXPECT_TRUE(WaitFor([&] { return boxInk(5) == unticked; }, 10s)) << "a middle press clears it";

  const Rgb line = On().Grab(0, 0, kListWidth, 600).At(3, 1 + 20);
  const auto [titleLeft, titleTop, titleRight, titleBottom] = Cell(1, 6);
  auto framed = [&] {
    const Shot shot = On().Grab(0, 0, kListWidth, 600);
    return !shot.At(titleLeft + 30, titleTop - 1).Near(line, 10) &&
           !shot.At(titleLeft + 30, titleBottom).Near(line, 10);
  };
  EXPECT_FALSE(framed());
  On().Click((titleLeft + titleRight) / 2, (titleTop + titleBottom) / 2, 3);
  EXPECT_TRUE(WaitFor(framed, 10s)) << "the menu's row is framed while it is open";
  On().Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return !framed(); }, 10s));
}

// A page past the book's last one cannot be had: the pane says so.
TEST_F(WindowSession, APageThatCannotBeHadSaysSo) {
  const auto [left, top, right, bottom] = Cell(1, 1);
  On().Click((left + right) / 2, (top + bottom) / 2);
  for (int page = 1; page <= 9; ++page) On().Click(697 + 40, kGroupTop + 26);  // 下一页
  auto saysSo = [] {
    const Shot pane = On().Grab(kListWidth, 200, kClientWidth - kListWidth, 200);
    const int dark = pane.Count(kListWidth, 200, kClientWidth, 400, [](Rgb pixel) { return pixel.Dark(); });
    const int light = pane.Count(kListWidth, 200, kClientWidth, 400,
                                 [](Rgb pixel) { return pixel.R > 230 && pixel.G > 230 && pixel.B > 230; });
    return dark > 30 && light > 200 * (kClientWidth - kListWidth) * 9 / 10;
  };
  EXPECT_TRUE(WaitFor(saysSo, 20s)) << "无法显示这一页, on the pane's white";
}

TEST_F(WindowSession, SavesTheCatalogueWhenClosed) {
  EXPECT_FALSE(fs::exists(Folder() / "books.xl"));
  // As the window manager asks when its close box is pressed: Alt+F4 would
  // go to the folder the batch opened, in front of the window.
  On().AskToClose();
  EXPECT_EQ(Program().Wait(30s), 0);
  std::error_code ec;
  EXPECT_EQ(fs::file_size(Folder() / "books.xl", ec), 1050000u);
}

// The same program on a 150 % screen smaller than its window: the window
// is laid out by the one ratio and kept on the screen.
class WindowAtHighDensity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    fs::copy(Variable("WINDOW_FOLDER"), folder_->path() / "澄页", fs::copy_options::recursive);
    program_ = std::make_unique<ChildProcess>(
        Variable("WINE"), std::vector<std::string>{(folder_->path() / "澄页" / "chengye-textbooks.exe").string()});
    screen_ = std::make_unique<Screen>();
    Window window = 0;
    if (!WaitFor([&] { return (window = screen_->FindWindow(kTitle)) != 0; }, 60s)) return;
    screen_->Use(window);
    // Listed, and nothing changing any more.
    std::vector<Rgb> before;
    WaitFor(
        [&] {
          const Shot shot = screen_->GrabAll();
          const bool listed = shot.Count(70, 40, 500, 300, [](Rgb pixel) { return pixel.Dark(); }) > 200;
          const bool settled = listed && shot.Pixels() == before;
          before = shot.Pixels();
          return settled;
        },
        60s);
  }
  static void TearDownTestSuite() {
    program_.reset();
    screen_.reset();
    folder_.reset();
  }
  void SetUp() override { ASSERT_NE(screen_->Width(), 0) << "the window never showed: " << program_->Err(); }
  void TearDown() override {
    const fs::path shots = Variable("WINDOW_SHOTS");
    fs::create_directories(shots);
    screen_->GrabAll().Save(shots / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                     "At" + Variable("WINDOW_DPI") + ".ppm"));
  }
  static int Scaled(int pixels) { return (pixels * std::stoi(Variable("WINDOW_DPI")) + 48) / 96; }
  static int GroupTop() { return screen_->Height() - Scaled(19) - Scaled(49); }

  static std::unique_ptr<TempDir> folder_;
  static std::unique_ptr<ChildProcess> program_;
  static std::unique_ptr<Screen> screen_;
};

std::unique_ptr<TempDir> WindowAtHighDensity::folder_;
std::unique_ptr<ChildProcess> WindowAtHighDensity::program_;
std::unique_ptr<Screen> WindowAtHighDensity::screen_;

TEST_F(WindowAtHighDensity, StaysOnAScreenSmallerThanItsWindow) {
  // The client area, with the frame's borders round it and the caption
  // above it on the screen too.
  const auto [left, top, right, bottom] = screen_->Frame();
  EXPECT_GE(left, 1);
  EXPECT_GE(top, 20) << "room for the caption above";
  EXPECT_LE(right, screen_->ScreenWidth() - 1);
  EXPECT_LE(bottom, screen_->ScreenHeight() - 1);
  // Too big either way: it takes the whole work area, which on a screen
  // without a task bar is the screen.
  EXPECT_GE(right - left, screen_->ScreenWidth() - 20);
  EXPECT_GE(bottom - top, screen_->ScreenHeight() - 60);
  // The list keeps its width, the browser gives way.
  const Shot shot = screen_->GrabAll();
  EXPECT_NEAR(shot.EdgeAlongRow(300, Scaled(673) + 60, Scaled(673) - 60) + 1, Scaled(673), 3);
}

TEST_F(WindowAtHighDensity, LabelsItemsAndBoxesGrowWithTheScreen) {
  const int group = GroupTop();
  const Shot shot = screen_->GrabAll();
  for (const int left : {8, 105, 235}) {
    const InkRows ink = InkRowsOf(shot, Scaled(left), group + Scaled(12), Scaled(left + 26), group + Scaled(44));
    EXPECT_GE(ink.Last - ink.First + 1, Scaled(12) - 1) << "label at " << left << ": its characters' full height";
  }
  // A check box of 15 by 16 pixels at 96 dots per inch: wider by the density.
  const int row1 = Scaled(21) + Scaled(10);
  int boxRight = 0;
  for (int x = 1; x < Scaled(40); ++x)
    if (shot.At(x, row1).Dark() || shot.At(x, row1).Near({160, 160, 160}, 40)) boxRight = x;
  EXPECT_GE(boxRight, Scaled(13)) << "the box's right edge";

  // 科目's items, dropped above the list where the screen ends below it.
  screen_->Click(Scaled(136) + 40, group + Scaled(26));
  std::optional<std::array<int, 4>> list;
  ASSERT_TRUE(WaitFor([&] { return (list = screen_->Popup()).has_value(); }, 10s));
  const auto [x, y, width, height] = *list;
  std::vector<int> runs;
  std::unique_ptr<Shot> dropped;
  EXPECT_TRUE(WaitFor(
      [&] {
        dropped = std::make_unique<Shot>(screen_->GrabScreen(x, y, width, height));
        // In the shot's own coordinates, which are the client area's.
        const int left = x - screen_->Frame()[0];
        const int top = y - screen_->Frame()[1];
        runs = InkRuns(*dropped, left + 2, top + 2, left + std::min(width - 20, 75), top + height - 2);
        return runs.size() >= 7;
      },
      10s));
  dropped->Save(fs::path(Variable("WINDOW_SHOTS")) / ("DroppedSubjectsAt" + Variable("WINDOW_DPI") + ".ppm"));
  screen_->Keys({"Escape"});
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_GE(runs[i] - runs[i - 1], Scaled(12)) << i;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WinePrefix);
  return RUN_ALL_TESTS();
}
