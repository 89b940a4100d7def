// Where the Windows build keeps books.xl and the books: beside the program
// when it may write there, otherwise in the user's known folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "catalogue/DataPlaces.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::TKnownFolder;

// The u8 prefix makes the path read these bytes as UTF-8, whatever code page the system uses for
// narrow strings.
const fs::path kProgram = u8"D:\\便携\\澄页";

struct PlaceCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold no
  // blanks or punctuation.
  const char* name;
  bool writable;
  // A folder left out of this map plays one that the system cannot name.
  std::map<TKnownFolder, fs::path> known;
  fs::path catalogue;
  fs::path books;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlaceCase. A failure then prints the case's name instead of the struct's raw contents.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class DataPlacesTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DataPlacesTest, FollowTheProgramFolderOrTheKnownFolders) {
  const PlaceCase& c = GetParam();
  // Stands in for the system with two functions, one telling whether a folder may be written and
  // one looking up a known folder, so each case gives the same result on every machine. The first
  // also checks that the folder asked about is the program's own.
  const platform::TPlaceEnvironment environment{[&](const fs::path& folder) {
                                                  EXPECT_EQ(folder, kProgram);
                                                  return c.writable;
                                                },
                                                [&](TKnownFolder folder) -> std::optional<fs::path> {
                                                  const auto found = c.known.find(folder);
                                                  if (found == c.known.end()) return std::nullopt;
                                                  return found->second;
                                                }};
  const TDataPlaces places = DataPlacesFor(kProgram, environment);
  EXPECT_EQ(places.CatalogueFolder, c.catalogue);
  EXPECT_EQ(places.BooksFolder, c.books);
}

// The paths from here to kBooks are built in the order they are written. kAllKnown copies the four
// above it and kCatalogue extends kLocal, so moving one of those below its users would leave them
// reading an unbuilt path.
const fs::path kLocal = u8"C:\\Users\\张老师\\AppData\\Local";
const fs::path kDownloads = u8"C:\\Users\\张老师\\Downloads";
const fs::path kDocuments = u8"E:\\文档";
const fs::path kProfile = u8"C:\\Users\\张老师";
const std::map<TKnownFolder, fs::path> kAllKnown = {{TKnownFolder::LocalAppData, kLocal},
                                                    {TKnownFolder::Downloads, kDownloads},
                                                    {TKnownFolder::Documents, kDocuments},
                                                    {TKnownFolder::Profile, kProfile}};

// Works on a copy, so kAllKnown keeps its four entries for the other cases.
std::map<TKnownFolder, fs::path> AllKnownBut(std::initializer_list<TKnownFolder> missing) {
  auto known = kAllKnown;
  for (const TKnownFolder folder : missing) known.erase(folder);
  return known;
}

const fs::path kCatalogue = kLocal / u8"chengye-textbooks";
const fs::path kBooks = fs::path(u8"澄页教科书");

// The two folders fall back separately. The books go to Downloads, then Documents, then the
// profile, then the temporary folder; the catalogue goes to LocalAppData, then the profile, then
// the temporary folder. Without LocalAppData, for example, only the catalogue moves to the profile
// and the books stay in Downloads. A writable program folder comes before all of these, even with
// every known folder present.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPlacesTest,
    ::testing::Values(PlaceCase{"WritableProgramFolderIsPortable", true, kAllKnown, kProgram, kProgram / "assets"},
                      PlaceCase{"InstalledUsesTheKnownFolders", false, kAllKnown, kCatalogue, kDownloads / kBooks},
                      PlaceCase{"DocumentsWhenThereIsNoDownloadsFolder", false, AllKnownBut({TKnownFolder::Downloads}),
                                kCatalogue, kDocuments / kBooks},
                      PlaceCase{"TheProfileWhenThereIsNeither", false,
                                AllKnownBut({TKnownFolder::Downloads, TKnownFolder::Documents}), kCatalogue,
                                kProfile / kBooks},
                      PlaceCase{"TheProfileForTheCatalogueWithoutLocalAppData", false,
                                AllKnownBut({TKnownFolder::LocalAppData}), kProfile / u8"chengye-textbooks",
                                kDownloads / kBooks},
                      PlaceCase{"TheTemporaryFolderWhenNothingIsKnown",
                                false,
                                {},
                                fs::temp_directory_path() / u8"chengye-textbooks",
                                fs::temp_directory_path() / kBooks}),
    [](const auto& p) { return std::string(p.param.name); });

// The folders this session's system names, as its environment also gives
// them: a mixed-up folder id would show here.
TEST(DataPlaces, TheSystemsKnownFolders) {
  const platform::TPlaceEnvironment environment = platform::ThisProcessEnvironment();
  const fs::path profile = std::getenv("USERPROFILE");
  EXPECT_EQ(environment.KnownFolder(TKnownFolder::LocalAppData), fs::path(std::getenv("LOCALAPPDATA")));
  EXPECT_EQ(environment.KnownFolder(TKnownFolder::Profile), profile);
  // This and the next expectation hold only in a session whose Downloads and Documents lie
  // directly under the profile; a user who moved them elsewhere would see them fail.
  EXPECT_EQ(environment.KnownFolder(TKnownFolder::Downloads), profile / "Downloads");
  EXPECT_EQ(environment.KnownFolder(TKnownFolder::Documents), profile / "Documents");
}

// The setup's mark beside the programs: that folder is installed, also
// outside Program Files where everybody may write.
TEST(DataPlaces, AFolderTheSetupMarkedIsInstalledWhereverItLies) {
  TempDir root;
  // The folder has to count as writable, and as portable in the next line, before the mark is
  // written. Only then does the later change of places show the effect of the mark.
  ASSERT_TRUE(platform::ProgramFolderWritable(root.path()));
  EXPECT_EQ(DataPlacesFor(root.path()).CatalogueFolder, root.path());
  // The mark is an empty file: its presence decides, not its contents.
  WriteFileBytes(root / InstalledMarkName, "");
  const TDataPlaces places = DataPlacesFor(root.path());
  EXPECT_EQ(places.CatalogueFolder, fs::path(std::getenv("LOCALAPPDATA")) / u8"chengye-textbooks");
  EXPECT_EQ(places.BooksFolder, fs::path(std::getenv("USERPROFILE")) / "Downloads" / u8"澄页教科书");
}

TEST(DataPlaces, ProgramFolderWritable) {
  TempDir root;
  EXPECT_TRUE(platform::ProgramFolderWritable(root.path()));
  EXPECT_FALSE(platform::ProgramFolderWritable(root / "missing"));
  // Comes after both checks, so it also shows that asking about the missing folder did not create
  // it.
  EXPECT_TRUE(fs::is_empty(root.path())) << "the check leaves nothing behind";
  // Where installers put programs, also written in other case, even for
  // whoever may write there.
  const fs::path programFiles = std::getenv("ProgramFiles");
  // A missing folder is refused as well, so without this the next expectation could pass for the
  // wrong reason. The same holds for the subfolder below.
  ASSERT_TRUE(fs::is_directory(programFiles));
  EXPECT_FALSE(platform::ProgramFolderWritable(programFiles));
  const fs::path common = programFiles / "Common Files";
  ASSERT_TRUE(fs::is_directory(common));
  EXPECT_FALSE(platform::ProgramFolderWritable(common));
  // Windows file names ignore case, so the lowered path names the same folder and must get the
  // same answer; a plain comparison of the text would miss it.
  std::wstring lower = common.wstring();
  for (wchar_t& c : lower) c = towlower(c);
  EXPECT_FALSE(platform::ProgramFolderWritable(lower));
}

}  // namespace
