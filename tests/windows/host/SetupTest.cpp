// The Windows setup as school IT runs it: silently, under wine, into the
// shared test prefix (made new for every run), against the sample service
// that runs here and names itself localhost. The installed companion
// fetches the catalogue and a book into the user's own folders; the
// uninstaller, run in place (`/S _?=folder`, since otherwise it copies
// itself away and returns before it has removed anything), takes the
// programs, the Start menu entry and the installed-programs entry, and
// leaves the user's books.
//
// From the environment (tests/windows/CMakeLists.txt): SETUP and
// EARLIER_SETUP with their versions, SETUP_VERSION and EARLIER_VERSION;
// SAMPLE_SERVICE_DIR; TEST_LOCALES; WINE; and wine's own variables.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/PseudoTerminal.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProduct = "澄页电子教科书下载";
const std::string kUninstallKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\chengye-textbooks";
constexpr int kProgramRunning = 3;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set: run this through CTest");
  return value;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The command that runs `args` under wine, in the Chinese locale.
std::vector<std::string> WineCommand(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"/usr/bin/env", "LANG=zh_CN.UTF-8",
                                      "LC_ALL=", "LOCPATH=" + Variable("TEST_LOCALES"), Variable("WINE")};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

struct WineRun {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Runs `args` under wine to its end: a silent setup never waits for
// anybody, so one that has not ended within the limit has hung.
WineRun Wine(const std::vector<std::string>& args, std::chrono::milliseconds limit = 120s) {
  std::vector<std::string> command = WineCommand(args);
  command.erase(command.begin());
  ChildProcess child("/usr/bin/env", command);
  WineRun run;
  run.status = child.Wait(limit);
  run.out = child.Out();
  run.err = child.Err();
  return run;
}

// Runs a Windows command line exactly as written, without the quotes wine
// would put around an argument with blanks: `/D=` and `_?=` take the rest
// of the line as it is.
WineRun WineLine(const std::string& line) { return Wine({Variable("COMMAND_LINE_RUNNER"), line}); }

// A Windows path of drive C: as this machine reaches it in the prefix.
fs::path Here(const std::string& windowsPath) {
  if (windowsPath.size() < 3 || (windowsPath.compare(0, 3, "C:\\") != 0 && windowsPath.compare(0, 3, "c:\\") != 0))
    throw std::runtime_error("not on drive C: " + windowsPath);
  std::string rest = windowsPath.substr(3);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return fs::path(Variable("WINEPREFIX")) / "drive_c" / rest;
}

// What `cmd` says %name% is, for the prefix's user.
std::string WindowsVariable(const std::string& name) {
  const WineRun run = Wine({"cmd", "/c", "echo", "%" + name + "%"});
  std::string value = run.out;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// UTF-16LE, as regedit writes a key, in UTF-8 (the characters of the basic
// plane are all a key here holds).
std::string Utf8FromUtf16(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (c == 0xFEFF) continue;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The installed-programs entry as regedit exports it ("name"="value" a
// line); empty when there is none.
std::string UninstallEntry() {
  TempDir dir;
  const fs::path file = dir / "entry.reg";
  const WineRun run = Wine({"regedit", "/E", "Z:" + file.string(), kUninstallKey});
  if (!fs::exists(file)) return {};
  return Utf8FromUtf16(ReadFileBytes(file));
}

// The value `name` of the exported entry, without its quotes.
std::string EntryValue(const std::string& entry, const std::string& name) {
  const std::string key = "\"" + name + "\"=";
  const std::size_t at = entry.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  std::string value = entry.substr(start, entry.find_first_of("\r\n", start) - start);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kInstalled = {"LICENSE.txt",
                                             "README.txt",
                                             "ca.pem",
                                             "chengye-textbooks-cli.exe",
                                             "chengye-textbooks.exe",
                                             "chengye-textbooks.installed",
                                             "uninstall.exe"};

// The user's own places, as the installed programs find them.
struct UserPlaces {
  fs::path catalogue;  // books.xl
  fs::path books;      // 澄页教科书 in the Downloads folder
};

UserPlaces Places() {
  static const UserPlaces places = [] {
    const std::string local = WindowsVariable("LOCALAPPDATA");
    const std::string profile = WindowsVariable("USERPROFILE");
    return UserPlaces{Here(local + "\\chengye-textbooks\\books.xl"), Here(profile + "\\Downloads\\澄页教科书")};
  }();
  return places;
}

// Each test starts with nothing of the program's in the prefix and ends so.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UninstallEntry(), "") << "the program is installed already";
    std::error_code ec;
    fs::remove_all(Places().catalogue.parent_path(), ec);
    fs::remove_all(Places().books, ec);
  }

  // What a deployment script does after the uninstaller ran in place: the
  // uninstaller itself, which cannot remove its own running file, and then
  // the folder when nothing else is left.
  void TearDown() override {
    if (installedIn_.empty()) return;
    if (UninstallEntry() != "") Uninstall(installedIn_);
    std::error_code ec;
    fs::remove(Here(installedIn_) / "uninstall.exe", ec);
    fs::remove(Here(installedIn_), ec);
  }

  // Runs `setup` silently, with `/D=folder` when one is given, and expects
  // it to succeed.
  void Install(const std::string& setup, const std::string& folder = {}) {
    std::string program = "Z:" + setup;
    std::replace(program.begin(), program.end(), '/', '\\');
    const WineRun run = WineLine(program + " /S" + (folder.empty() ? "" : " /D=" + folder));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    installedIn_ = folder.empty() ? EntryValue(UninstallEntry(), "InstallLocation") : folder;
    // regedit writes a backslash twice.
    for (std::size_t at; (at = installedIn_.find("\\\\")) != std::string::npos;) installedIn_.erase(at, 1);
    ASSERT_FALSE(installedIn_.empty()) << UninstallEntry();
  }

  WineRun RunUninstaller(const std::string& folder) {
    return WineLine("\"" + folder + "\\uninstall.exe\" /S _?=" + folder);
  }

  void Uninstall(const std::string& folder) {
    const WineRun run = RunUninstaller(folder);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  // The installed companion, run as from a prompt.
  WineRun Companion(const std::vector<std::string>& args) {
    std::vector<std::string> command = {installedIn_ + "\\chengye-textbooks-cli.exe"};
    command.insert(command.end(), args.begin(), args.end());
    return Wine(command, 60s);
  }

  // The first book's file as the installed companion names it, after it has
  // fetched the catalogue; then that book downloaded.
  fs::path DownloadFirstBook() {
    const WineRun list = Companion({"list", "--json"});
    EXPECT_EQ(list.status, 0) << list.err;
    simdjson::dom::parser parser;
    simdjson::dom::array books;
    if (parser.parse(list.out).get(books) != simdjson::SUCCESS) {
      ADD_FAILURE() << list.out.substr(0, 500);
      return {};
    }
    EXPECT_EQ(books.size(), 3000u);
    const std::string file(std::string_view(books.at(0)["file"]));
    const WineRun download = Companion({"download", "1"});
    EXPECT_EQ(download.status, 0) << download.err;
    return Here(file);
  }

  std::string installedIn_;
};

const fs::path kStartMenuEntry = "ProgramData/Microsoft/Windows/Start Menu/Programs/" + kProduct + ".lnk";

TEST_F(Setup, InstallsSilentlyForAllUsersAndRemovesOnlyWhatItPutThere) {
  ASSERT_NO_FATAL_FAILURE(Install(Variable("SETUP")));
  const std::string folder = "C:\\Program Files\\" + kProduct;
  EXPECT_EQ(installedIn_, folder);
  EXPECT_EQ(FilesIn(Here(folder)), kInstalled);

  // The Start menu entry for every user, starting the window.
  const fs::path shortcut = fs::path(Variable("WINEPREFIX")) / "drive_c" / kStartMenuEntry;
  ASSERT_TRUE(fs::exists(shortcut)) << shortcut;
  const std::string link = ReadFileBytes(shortcut);
  EXPECT_TRUE(Has(link, "chengye-textbooks.exe")) << "the shortcut does not name the window";

  // The installed-programs entry.
  const std::string entry = UninstallEntry();
  EXPECT_EQ(EntryValue(entry, "DisplayName"), kProduct) << entry;
  EXPECT_EQ(EntryValue(entry, "DisplayVersion"), Variable("SETUP_VERSION")) << entry;
  EXPECT_EQ(EntryValue(entry, "Publisher"), "chengye-textbooks") << entry;
  EXPECT_EQ(EntryValue(entry, "DisplayIcon"), "C:\\\\Program Files\\\\" + kProduct + "\\\\chengye-textbooks.exe,0")
      << entry;
  EXPECT_EQ(EntryValue(entry, "UninstallString"), "\\\"C:\\\\Program Files\\\\" + kProduct + "\\\\uninstall.exe\\\"")
      << entry;
  EXPECT_TRUE(Has(EntryValue(entry, "QuietUninstallString"), "uninstall.exe\\\" /S")) << entry;
  const std::string size = EntryValue(entry, "EstimatedSize");
  ASSERT_TRUE(size.starts_with("dword:")) << entry;
  // In KiB: the two programs take some megabytes.
  EXPECT_GT(std::stoul(size.substr(6), nullptr, 16), 2000u) << entry;

  // The installed companion works against the service with its own
  // authority, keeping its files in the user's folders.
  const fs::path book = DownloadFirstBook();
  EXPECT_EQ(book.parent_path(), Places().books);
  EXPECT_TRUE(ReadFileBytes(book).starts_with("%PDF-")) << book;
  EXPECT_EQ(fs::file_size(Places().catalogue), 1050000u);
  EXPECT_EQ(FilesIn(Here(folder)), kInstalled) << "nothing of the user's beside the programs";

  ASSERT_NO_FATAL_FAILURE(Uninstall(folder));
  EXPECT_EQ(FilesIn(Here(folder)), std::vector<std::string>{"uninstall.exe"})
      << "all but the uninstaller that ran in place goes";
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_EQ(UninstallEntry(), "");
  EXPECT_TRUE(fs::exists(book)) << "the user's book went with the program";
  EXPECT_EQ(fs::file_size(Places().catalogue), 1050000u) << "books.xl went with the program";
}

// Into a folder everybody may write, outside Program Files: still an
// installed program, whose users keep their own catalogue and books.
// What else lies in the folder stays at the removal.
TEST_F(Setup, InstallsIntoAFolderOfItsChoiceAndStillKeepsTheUsersFilesInTheirFolders) {
  const std::string folder = "C:\\课堂软件\\澄页";
  const fs::path here = Here(folder);
  std::error_code ec;
  fs::remove_all(here.parent_path(), ec);
  ASSERT_NO_FATAL_FAILURE(Install(Variable("SETUP"), folder));
  EXPECT_EQ(installedIn_, folder);
  EXPECT_EQ(FilesIn(here), kInstalled);
  EXPECT_EQ(EntryValue(UninstallEntry(), "InstallLocation"), "C:\\\\课堂软件\\\\澄页");

  const fs::path book = DownloadFirstBook();
  EXPECT_EQ(book.parent_path(), Places().books);
  EXPECT_TRUE(fs::exists(Places().catalogue));
  EXPECT_EQ(FilesIn(here), kInstalled);

  WriteFileBytes(here / "教师笔记.txt", "mine");
  ASSERT_NO_FATAL_FAILURE(Uninstall(folder));
  EXPECT_EQ(FilesIn(here), (std::vector<std::string>{"uninstall.exe", "教师笔记.txt"}));
  EXPECT_TRUE(fs::exists(book));
  fs::remove_all(here.parent_path(), ec);
}

// A later version's setup removes the earlier one first, silently, with
// its own uninstaller: what only the earlier version shipped goes, the
// entry is the later one's alone, and the user's files stay.
TEST_F(Setup, ALaterVersionReplacesAnEarlierOneInPlace) {
  ASSERT_NO_FATAL_FAILURE(Install(Variable("EARLIER_SETUP")));
  const std::string folder = installedIn_;
  std::vector<std::string> earlier = kInstalled;
  earlier.push_back("旧版说明.txt");
  std::sort(earlier.begin(), earlier.end());
  EXPECT_EQ(FilesIn(Here(folder)), earlier);
  EXPECT_EQ(EntryValue(UninstallEntry(), "DisplayVersion"), Variable("EARLIER_VERSION"));
  const fs::path book = DownloadFirstBook();

  ASSERT_NO_FATAL_FAILURE(Install(Variable("SETUP")));
  EXPECT_EQ(installedIn_, folder);
  EXPECT_EQ(FilesIn(Here(folder)), kInstalled);
  const std::string entry = UninstallEntry();
  EXPECT_EQ(EntryValue(entry, "DisplayVersion"), Variable("SETUP_VERSION")) << entry;
  EXPECT_TRUE(fs::exists(book));
  EXPECT_TRUE(fs::exists(Places().catalogue));
  EXPECT_EQ(Companion({"list"}).status, 0);
}

// A copy of the program running from the folder: a silent setup or removal
// fails at once with its own code, and changes nothing.
TEST_F(Setup, ARunningProgramFailsASilentSetupWithACodeInsteadOfWaiting) {
  ASSERT_NO_FATAL_FAILURE(Install(Variable("SETUP")));
  const std::string folder = installedIn_;
  // Alone on a console, with nothing to do, the companion shows its help
  // and waits for a key: a copy that runs as long as the test wants.
  PseudoTerminal running(WineCommand({folder + "\\chengye-textbooks-cli.exe"}));
  ASSERT_TRUE(running.WaitForText("按任意键关闭此窗口", 60s)) << running.Text();

  const WineRun setup = Wine({Variable("SETUP"), "/S"});
  EXPECT_EQ(setup.status, kProgramRunning) << setup.out << setup.err;
  const WineRun removal = RunUninstaller(folder);
  EXPECT_EQ(removal.status, kProgramRunning) << removal.out << removal.err;
  EXPECT_EQ(FilesIn(Here(folder)), kInstalled);
  EXPECT_NE(UninstallEntry(), "");

  running.Type("q");
  EXPECT_EQ(running.Wait(30s), 0) << running.Text();
}

}  // namespace
