#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <thread>

#include "catalogue/CatalogueCache.h"
#include "catalogue/StartupLoad.h"
#include "files/FileError.h"
#include "support/BooksFixture.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

class CatalogueCache : public ::testing::Test {
 protected:
  std::unique_ptr<TBookTable> Table(int books) {
    auto table = std::make_unique<TBookTable>();
    for (int n = 1; n <= books; ++n) (*table)[n].Title.Assign("T" + std::to_string(n));
    table->BookCount = books;
    return table;
  }

  std::optional<std::string> LoadedVersion() {
    auto books = std::make_unique<TBookTable>();
    return RunStartupLoad(*books, places_.CatalogueFolder, {}, {}).VersionFile;
  }

  TempDir dir_;
  // Made by the save.
  TDataPlaces places_{dir_ / "data", dir_ / "books"};
};

TEST_F(CatalogueCache, KeepsTheVersionFileBesideBooksXlAndTheLoadReadsItBack) {
  SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  EXPECT_EQ(std::filesystem::file_size(places_.CatalogueFolder / BooksFileName), BooksFileSize);
  EXPECT_EQ(ReadFileBytes(places_.CatalogueFolder / VersionFileName), "{\"version\":1}");
  EXPECT_EQ(LoadedVersion(), "{\"version\":1}");

  // A table of unknown version: the old version file no longer stands for it.
  SaveCatalogue(*Table(3), std::nullopt, places_);
  EXPECT_FALSE(std::filesystem::exists(places_.CatalogueFolder / VersionFileName));
  EXPECT_EQ(LoadedVersion(), std::nullopt);
}

// The old version file goes before books.xl is replaced: a save that fails
// there leaves the old books without a version, which a refresh never takes
// for current, rather than beside a version they may not match.
TEST_F(CatalogueCache, ASaveThatCannotReplaceBooksXlHasRemovedTheOldVersionFile) {
  SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  const std::filesystem::path books = places_.CatalogueFolder / BooksFileName;
  std::filesystem::remove(books);
  std::filesystem::create_directories(books / "in-the-way");
  EXPECT_THROW(SaveCatalogue(*Table(3), "{\"version\":2}", places_), TFileError);
  EXPECT_FALSE(std::filesystem::exists(places_.CatalogueFolder / VersionFileName));
}

// The stamp a window keeps changes with every save, whoever makes it, and
// with nothing else.
TEST_F(CatalogueCache, AStampChangesWithASaveAndOnlyThen) {
  const TCacheStamp none = ReadCacheStamp(places_.CatalogueFolder);
  EXPECT_EQ(none.VersionFile, std::nullopt);
  ASSERT_EQ(none.Files.size(), 1u);
  EXPECT_EQ(none.Files[0].Size, std::nullopt);

  const TCacheStamp first = SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  EXPECT_EQ(first, ReadCacheStamp(places_.CatalogueFolder));
  EXPECT_EQ(first.VersionFile, "{\"version\":1}");
  EXPECT_EQ(first.Files[0].Size, BooksFileSize);
  EXPECT_NE(first, none);
  EXPECT_EQ(ReadCacheStamp(places_.CatalogueFolder), first) << "a read is no save";

  // Another program's save of the same books under another version, and
  // of other books under the same version (a later modification time).
  const TCacheStamp second = SaveCatalogue(*Table(2), "{\"version\":2}", places_);
  EXPECT_NE(second, first);
  std::filesystem::last_write_time(places_.CatalogueFolder / BooksFileName,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const TCacheStamp backdated = ReadCacheStamp(places_.CatalogueFolder);
  EXPECT_NE(backdated, second);
  EXPECT_NE(SaveCatalogue(*Table(3), "{\"version\":2}", places_), backdated);
}

struct GuardedSaveCase {
  const char* name;
  bool otherSavedSince;
  bool tableIsNewer;
  bool saves;
};

void PrintTo(const GuardedSaveCase& c, std::ostream* os) { *os << c.name; }

class GuardedSave : public CatalogueCache, public ::testing::WithParamInterface<GuardedSaveCase> {};

// A window's close saves what it has unless another program saved a newer
// catalogue since it last read or wrote the cache, and its own table is no
// newer than what it read.
TEST_P(GuardedSave, KeepsAnotherProgramsNewerCatalogue) {
  const GuardedSaveCase& c = GetParam();
  const TCacheStamp seen = SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  if (c.otherSavedSince) SaveCatalogue(*Table(5), "{\"version\":2}", places_);
  const std::string before = ReadFileBytes(places_.CatalogueFolder / BooksFileName);

  const TGuardedSave save = SaveCatalogueUnlessNewer(*Table(3), "{\"version\":3}", places_, seen, c.tableIsNewer);

  EXPECT_EQ(save.Saved, c.saves);
  EXPECT_EQ(save.Stamp, ReadCacheStamp(places_.CatalogueFolder));
  EXPECT_EQ(LoadedVersion(), c.saves ? "{\"version\":3}" : "{\"version\":2}");
  if (!c.saves) EXPECT_TRUE(ReadFileBytes(places_.CatalogueFolder / BooksFileName) == before) << "left alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, GuardedSave,
                         ::testing::Values(GuardedSaveCase{"NobodyElseSaved", false, false, true},
                                           GuardedSaveCase{"NobodyElseSavedTableRefreshed", false, true, true},
                                           GuardedSaveCase{"AnotherProgramSaved", true, false, false},
                                           GuardedSaveCase{"AnotherProgramSavedTableRefreshed", true, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A cache removed meanwhile, as by a user who starts over, is no newer
// catalogue: the window's close puts its own back.
TEST_F(CatalogueCache, AGuardedSaveWritesWhereTheCacheWasRemoved) {
  const TCacheStamp seen = SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  std::filesystem::remove(places_.CatalogueFolder / BooksFileName);
  std::filesystem::remove(places_.CatalogueFolder / VersionFileName);
  const TGuardedSave save = SaveCatalogueUnlessNewer(*Table(3), "{\"version\":3}", places_, seen, false);
  EXPECT_TRUE(save.Saved);
  EXPECT_EQ(LoadedVersion(), "{\"version\":3}");
  EXPECT_EQ(std::filesystem::file_size(places_.CatalogueFolder / BooksFileName), BooksFileSize);
}

// Whether a lock on `folder` is waited for now: /proc/locks lists a
// blocked taker with "->" before its entry, by the folder's inode.
bool SomeoneWaitsOn(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

// A save waits while another program holds the catalogue folder's lock,
// and then saves whole: no two saves interleave their steps.
TEST_F(CatalogueCache, ASaveWaitsForTheLockAnotherSaveHolds) {
  SaveCatalogue(*Table(2), "{\"version\":1}", places_);
  const std::string before = ReadFileBytes(places_.CatalogueFolder / BooksFileName);
  std::optional<TCatalogueLock> held(std::in_place, places_);
  std::thread other([&] { SaveCatalogue(*Table(3), "{\"version\":2}", places_); });
  const bool waited = WaitFor([&] { return SomeoneWaitsOn(places_.CatalogueFolder); }, std::chrono::seconds(10));
  EXPECT_TRUE(waited);
  EXPECT_TRUE(ReadFileBytes(places_.CatalogueFolder / BooksFileName) == before);
  EXPECT_EQ(LoadedVersion(), "{\"version\":1}");
  held.reset();
  other.join();
  EXPECT_EQ(LoadedVersion(), "{\"version\":2}");
}

}  // namespace
