/*
 * Where the catalogue and the downloaded books are kept is worked out from the program folder, the
 * environment and the desktop's user-dirs.dirs. DataPlacesFor asks its TPlaceEnvironment whether
 * the folder is writable and what a variable holds, so the tests answer both themselves, while
 * user-dirs.dirs and the setup's mark are real files in a temporary folder. The remaining tests
 * call the real writability check and the two functions that make the folders, and look at the
 * disk or at the error thrown.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <string>

#include "catalogue/DataPlaces.h"
#include "files/FileError.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::ProgramFolderWritable;
using platform::TPlaceEnvironment;

// "{T}" in a case stands for the test's own temporary folder.
struct PlaceCase {
  // Becomes part of the test's name, so it has to be unique and free of blanks and punctuation.
  const char* name;
  // The answer given to DataPlacesFor; the folder on the disk keeps its ordinary permissions.
  bool writable;
  std::map<std::string, std::string> variables;
  const char* userDirs;  // user-dirs.dirs, when there is one
  // Relative to the temporary folder and without "{T}". It is read when userDirs is set, and may
  // be null otherwise.
  const char* userDirsAt;
  const char* catalogue;
  const char* books;
};

// GoogleTest finds this by the argument's type and prints the name in its messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// Each turn replaces the first "{T}" left, three characters long: with the root /tmp/x, "{T}/data"
// becomes "/tmp/x/data". The search starts from the front again, so the root's own path must not
// contain "{T}", or the loop would not end.
std::string Expand(std::string text, const fs::path& root) {
  for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, root.string());
  return text;
}

class DataPlacesTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DataPlacesTest, FollowTheProgramFolderOrTheUsersFolders) {
  const PlaceCase& c = GetParam();
  TempDir root;
  const fs::path program = root / "program";
  fs::create_directories(program);
  // The file is written before DataPlacesFor runs, as it is looked for during that call. Without
  // one, not even its folder is made.
  if (c.userDirs != nullptr) {
    const fs::path file = root / c.userDirsAt;
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, c.userDirs);
  }
  std::map<std::string, std::string> variables;
  for (const auto& [name, value] : c.variables) variables[name] = Expand(value, root.path());
  const TPlaceEnvironment environment{[&](const fs::path& folder) {
                                        // The question may be asked of the program folder and no
                                        // other.
                                        EXPECT_EQ(folder, program);
                                        return c.writable;
                                      },
                                      [&](const char* name) -> std::optional<std::string> {
                                        const auto found = variables.find(name);
                                        // A variable that is not set gives nullopt, one set to
                                        // nothing gives an empty string. The cases DataHomeSet,
                                        // EmptyDataHomeIsIgnored and NoXdgSettingsAtAll need the
                                        // two kept apart.
                                        if (found == variables.end()) return std::nullopt;
                                        return found->second;
                                      }};

  const TDataPlaces places = DataPlacesFor(program, environment);
  // Compared as paths, element by element, so a doubled slash counts as one: "home//Downloads"
  // equals "home/Downloads".
  EXPECT_EQ(places.CatalogueFolder, fs::path(Expand(c.catalogue, root.path())));
  EXPECT_EQ(places.BooksFolder, fs::path(Expand(c.books, root.path())));
}

const std::map<std::string, std::string> kHome = {{"HOME", "{T}/home"}};
// Where the file lies while XDG_CONFIG_HOME is not set.
constexpr const char* kDefaultUserDirs = "home/.config/user-dirs.dirs";
constexpr const char* kInstalledCatalogue = "{T}/home/.local/share/chengye-textbooks";

// Works on a copy, so kHome stays as it is for the other cases.
std::map<std::string, std::string> HomeAnd(const std::string& name, const std::string& value) {
  auto variables = kHome;
  variables[name] = value;
  return variables;
}

// As xdg-user-dirs-update writes the file for a Chinese desktop.
constexpr const char* kChineseDesktop =
    "# This file is written by xdg-user-dirs-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run.\n"
    "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";

// Together the cases fix an order. A writable program folder wins over XDG_DATA_HOME and the
// download folder. Otherwise the catalogue goes under an absolute XDG_DATA_HOME or else under
// ~/.local/share, and the books under the download folder, then the documents folder, then the
// home folder. An entry that means the home folder itself is passed over: with the download folder
// at "$HOME/" and documents at "$HOME/Documents", the books go under Documents.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPlacesTest,
    ::testing::Values(
        PlaceCase{"WritableProgramFolderIsPortable", true, HomeAnd("XDG_DATA_HOME", "{T}/data"), kChineseDesktop,
                  kDefaultUserDirs, "{T}/program", "{T}/program/assets"},
        PlaceCase{"NoXdgSettingsAtAll", false, kHome, nullptr, nullptr, kInstalledCatalogue, "{T}/home/澄页教科书"},
        PlaceCase{"DataHomeSet", false, HomeAnd("XDG_DATA_HOME", "{T}/data"), nullptr, nullptr,
                  "{T}/data/chengye-textbooks", "{T}/home/澄页教科书"},
        PlaceCase{"RelativeDataHomeIsIgnored", false, HomeAnd("XDG_DATA_HOME", "data"), nullptr, nullptr,
                  kInstalledCatalogue, "{T}/home/澄页教科书"},
        PlaceCase{"EmptyDataHomeIsIgnored", false, HomeAnd("XDG_DATA_HOME", ""), nullptr, nullptr, kInstalledCatalogue,
                  "{T}/home/澄页教科书"},
        PlaceCase{"DownloadFolderUnderHome", false, kHome, kChineseDesktop, kDefaultUserDirs, kInstalledCatalogue,
                  "{T}/home/下载/澄页教科书"},
        PlaceCase{"AbsoluteDownloadFolder", false, kHome, "XDG_DOWNLOAD_DIR=\"/srv/shared/downloads\"\n",
                  kDefaultUserDirs, kInstalledCatalogue, "/srv/shared/downloads/澄页教科书"},
        PlaceCase{"DocumentsWhenThereIsNoDownloadFolder", false, kHome,
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", kDefaultUserDirs,
                  kInstalledCatalogue, "{T}/home/Documents/澄页教科书"},
        // xdg-user-dirs marks a folder the user does not want by pointing
        // it at the home folder.
        PlaceCase{"DownloadFolderTurnedOff", false, kHome,
                  "XDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", kDefaultUserDirs,
                  kInstalledCatalogue, "{T}/home/Documents/澄页教科书"},
        PlaceCase{"BothTurnedOff", false, kHome, "XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n",
                  kDefaultUserDirs, kInstalledCatalogue, "{T}/home/澄页教科书"},
        PlaceCase{"ConfigHomeSet", false, HomeAnd("XDG_CONFIG_HOME", "{T}/config"), kChineseDesktop,
                  "config/user-dirs.dirs", kInstalledCatalogue, "{T}/home/下载/澄页教科书"},
        PlaceCase{"UserDirsOutsideTheConfigHomeAreNotRead", false, HomeAnd("XDG_CONFIG_HOME", "{T}/config"),
                  kChineseDesktop, kDefaultUserDirs, kInstalledCatalogue, "{T}/home/澄页教科书"},
        // Blanks around the sign, an escaped quote, and the last line wins.
        PlaceCase{"WrittenByHand", false, kHome,
                  "XDG_DOWNLOAD_DIR=\"$HOME/Old\"\n"
                  "  XDG_DOWNLOAD_DIR = \"$HOME/My \\\"Books\\\"\"  # moved\n"
                  "XDG_DOWNLOADS_DIR=\"$HOME/Wrong\"\n",
                  kDefaultUserDirs, kInstalledCatalogue, "{T}/home/My \"Books\"/澄页教科书"},
        // Neither under $HOME nor absolute: xdg-user-dir skips the line.
        PlaceCase{"RelativeEntryIsSkipped", false, kHome, "XDG_DOWNLOAD_DIR=\"Downloads\"\n", kDefaultUserDirs,
                  kInstalledCatalogue, "{T}/home/澄页教科书"},
        PlaceCase{"DoubleSlashStaysUnderHome", false, kHome, "XDG_DOWNLOAD_DIR=\"$HOME//Downloads\"\n",
                  kDefaultUserDirs, kInstalledCatalogue, "{T}/home//Downloads/澄页教科书"}),
    [](const auto& p) { return std::string(p.param.name); });

// Started without HOME, the account's home folder from the password
// database stands in for it.
TEST(DataPlaces, WithoutHomeTheAccountsHomeFolder) {
  // The result points to storage that a later getpwuid call may overwrite, so the folder is copied
  // into a path before DataPlacesFor runs.
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const fs::path home = account->pw_dir;
  const TPlaceEnvironment environment{[](const fs::path&) { return false; },
                                      [](const char*) -> std::optional<std::string> { return std::nullopt; }};
  // The books folder would depend on the real account's own user-dirs.dirs, so the catalogue
  // folder alone is compared.
  const TDataPlaces places = DataPlacesFor("/opt/program", environment);
  EXPECT_EQ(places.CatalogueFolder, home / ".local" / "share" / "chengye-textbooks");
}

// The setup's mark beside the programs: that folder is installed, however
// writable it is, and its users keep their files in their own folders.
TEST(DataPlaces, AFolderTheSetupMarkedIsInstalledWhereverItLies) {
  TempDir root;
  const fs::path program = root / "shared-programs";
  fs::create_directories(program);
  const TPlaceEnvironment environment{[](const fs::path&) { return true; },
                                      [&](const char* name) -> std::optional<std::string> {
                                        if (std::string(name) == "HOME") return (root / "home").string();
                                        return std::nullopt;
                                      }};
  // First without the mark: the writable folder holds the catalogue itself. The same environment
  // is used again below, so the mark alone makes the difference.
  EXPECT_EQ(DataPlacesFor(program, environment).CatalogueFolder, program);
  // The mark is empty; its presence is what counts.
  WriteFileBytes(program / InstalledMarkName, "");
  const TDataPlaces places = DataPlacesFor(program, environment);
  EXPECT_EQ(places.CatalogueFolder, root / "home/.local/share/chengye-textbooks");
  EXPECT_EQ(places.BooksFolder, root / "home/澄页教科书");
}

TEST(DataPlaces, ProgramFolderWritable) {
  TempDir root;
  EXPECT_TRUE(ProgramFolderWritable(root.path()));
  // A folder that does not exist gives false, not an exception.
  EXPECT_FALSE(ProgramFolderWritable(root / "missing"));
  // Not even for root: the package manager's tree, also through a link.
  EXPECT_FALSE(ProgramFolderWritable("/usr/bin"));
  // The link itself lies in a writable folder, so the answer has to come from the folder it leads
  // to.
  fs::create_directory_symlink("/usr/bin", root / "link");
  EXPECT_FALSE(ProgramFolderWritable(root / "link"));
}

TEST(DataPlaces, MakeCatalogueFolderMakesMissingParentsAndNamesTheFileWhenItCannot) {
  TempDir root;
  // Three levels are missing here: a, b and the catalogue folder itself.
  const TDataPlaces places{root / "a" / "b" / "chengye-textbooks", root / "books"};
  MakeCatalogueFolder(places);
  EXPECT_TRUE(fs::is_directory(places.CatalogueFolder));
  MakeCatalogueFolder(places);  // once there, nothing to do

  WriteFileBytes(root / "file", "");
  // A plain file stands where a parent folder is needed. That stops root as well, whom a folder
  // without write permission would not.
  const TDataPlaces blocked{root / "file" / "chengye-textbooks", root / "books"};
  try {
    MakeCatalogueFolder(blocked);
    // Reached when nothing was thrown; it fails the test and returns, so a silent failure cannot
    // pass.
    FAIL() << "expected an error";
  } catch (const TFileError& e) {
    // The message names books.xl inside the folder, the file that could not be kept, though it was
    // the folder that could not be made.
    EXPECT_NE(std::string(e.what()).find((blocked.CatalogueFolder / "books.xl").string()), std::string::npos)
        << e.what();
  }
}

TEST(DataPlaces, MakeBooksFolderMakesMissingParentsAndNamesTheFolderWhenItCannot) {
  TempDir root;
  const TDataPlaces places{root / "data", root / "a" / "b" / "澄页教科书"};
  MakeBooksFolder(places);
  EXPECT_TRUE(fs::is_directory(places.BooksFolder));
  // A second call finds the folder there and must not throw.
  MakeBooksFolder(places);

  WriteFileBytes(root / "file", "");
  const TDataPlaces blocked{root / "data", root / "file" / "澄页教科书"};
  try {
    MakeBooksFolder(blocked);
    FAIL() << "expected an error";
  } catch (const TFileError& e) {
    // The whole message is compared, unlike the catalogue's: it names the folder itself and then
    // gives the system's reason, that a part of the path is no folder.
    EXPECT_EQ(std::string(e.what()), "无法创建文件夹 \"" + blocked.BooksFolder.string() + "\"。路径中有一项不是文件夹");
  }
}

}  // namespace
