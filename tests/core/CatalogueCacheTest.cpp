#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
  std::unique_ptr<TBookTable> Table(int books, const std::string& prefix = "T") {
    auto table = std::make_unique<TBookTable>();
    table->Grow(books);
    for (int n = 1; n <= books; ++n) (*table)[n].Title.Assign(prefix + std::to_string(n));
    table->BookCount = books;
    return table;
  }

  // The titles of the catalogue the next start loads, and how it found it.
  std::vector<std::string> LoadedTitles(TStartupLoad* load = nullptr) {
    auto books = std::make_unique<TBookTable>();
    const TStartupLoad loaded = RunStartupLoad(*books, places_.CatalogueFolder, {}, {});
    if (load) *load = loaded;
    std::vector<std::string> titles;
    for (int n = 1; n <= books->BookCount; ++n) titles.emplace_back((*books)[n].Title.View());
    return titles;
  }
  static std::vector<std::string> Titles(int count, const std::string& prefix) {
    std::vector<std::string> titles;
    for (int n = 1; n <= count; ++n) titles.push_back(prefix + std::to_string(n));
    return titles;
  }
  bool Exists(const char* name) { return std::filesystem::exists(places_.CatalogueFolder / name); }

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
  ASSERT_EQ(none.Files.size(), 2u) << "books.xl and books.xl.more";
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

// A catalogue of more than books.xl's 3000 books: books.xl.more is written
// before books.xl is replaced, the version file goes first and comes last;
// a table of up to 3000 books leaves no books.xl.more behind, and one of
// exactly 3000 gets one without records.
TEST_F(CatalogueCache, TheSecondFileIsWrittenBeforeBooksXlAndGoesWithASmallerCatalogue) {
  SaveCatalogue(*Table(3600, "A"), "{\"version\":1}", places_);
  const std::string oldBooks = ReadFileBytes(places_.CatalogueFolder / BooksFileName);
  std::vector<TSaveStep> steps;
  TSaveSteps watch;
  watch.Done = [&](TSaveStep step) {
    steps.push_back(step);
    const std::string books = ReadFileBytes(places_.CatalogueFolder / BooksFileName);
    switch (step) {
      case TSaveStep::VersionRemoved: EXPECT_FALSE(Exists(VersionFileName)); break;
      case TSaveStep::MoreBooksWritten:
        EXPECT_EQ(std::filesystem::file_size(places_.CatalogueFolder / MoreBooksFileName), 32u + 700u * 350u);
        EXPECT_TRUE(books == oldBooks) << "books.xl is still the old one";
        break;
      case TSaveStep::BooksWritten:
        EXPECT_FALSE(books == oldBooks);
        EXPECT_FALSE(Exists(VersionFileName));
        break;
      case TSaveStep::VersionWritten:
        EXPECT_EQ(ReadFileBytes(places_.CatalogueFolder / VersionFileName), "{\"version\":2}");
        break;
    }
  };
  SaveCatalogue(*Table(3700, "B"), "{\"version\":2}", places_, watch);
  EXPECT_EQ(steps, (std::vector<TSaveStep>{TSaveStep::VersionRemoved, TSaveStep::MoreBooksWritten,
                                           TSaveStep::BooksWritten, TSaveStep::VersionWritten}));
  EXPECT_EQ(std::filesystem::file_size(places_.CatalogueFolder / BooksFileName), BooksFileSize);
  TStartupLoad load;
  EXPECT_EQ(LoadedTitles(&load), Titles(3700, "B"));
  EXPECT_FALSE(load.Truncated);
  EXPECT_EQ(load.VersionFile, "{\"version\":2}");

  SaveCatalogue(*Table(3000, "C"), "{\"version\":3}", places_);
  EXPECT_EQ(std::filesystem::file_size(places_.CatalogueFolder / MoreBooksFileName), 32u);
  EXPECT_EQ(LoadedTitles(&load), Titles(3000, "C"));
  EXPECT_FALSE(load.Truncated) << "a full books.xl that is the whole catalogue";

  SaveCatalogue(*Table(2999, "D"), "{\"version\":4}", places_);
  EXPECT_FALSE(Exists(MoreBooksFileName));
  EXPECT_EQ(LoadedTitles(), Titles(2999, "D"));
}

struct KilledSaveCase {
  const char* name;
  int oldBooks;       // the catalogue in the cache before the save, "A<n>"
  TSaveStep killed;   // the save of 3500 books "B<n>" is killed once this step is done
  const char* loads;  // "A" or "B": whose books the next start loads
  int loaded;
  bool truncated;
  bool versioned;
};

void PrintTo(const KilledSaveCase& c, std::ostream* os) { *os << c.name; }

class KilledSave : public CatalogueCache, public ::testing::WithParamInterface<KilledSaveCase> {};

// A save killed, in a process of its own, at whatever step: the next start
// loads one whole catalogue, or the first 3000 books of one, which it says
// are not all and never takes for current; never the first books of one
// catalogue with the rest of another.
TEST_P(KilledSave, TheNextStartLoadsOneCatalogue) {
  const KilledSaveCase& c = GetParam();
  SaveCatalogue(*Table(c.oldBooks, "A"), "{\"version\":1}", places_);
  const auto newBooks = Table(3500, "B");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSaveSteps steps;
    steps.Done = [&](TSaveStep step) {
      if (step == c.killed) ::raise(SIGKILL);
    };
    SaveCatalogue(*newBooks, "{\"version\":2}", places_, steps);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was killed where the case says";

  TStartupLoad load;
  EXPECT_EQ(LoadedTitles(&load), Titles(c.loaded, c.loads));
  EXPECT_EQ(load.Truncated, c.truncated);
  EXPECT_EQ(load.VersionFile.has_value(), c.versioned);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledSave,
    ::testing::Values(KilledSaveCase{"VersionRemoved", 3600, TSaveStep::VersionRemoved, "A", 3600, false, false},
                      KilledSaveCase{"BetweenTheFiles", 3600, TSaveStep::MoreBooksWritten, "A", 3000, true, false},
                      KilledSaveCase{"BetweenTheFilesOverASmallCatalogue", 20, TSaveStep::MoreBooksWritten, "A", 20,
                                     false, false},
                      KilledSaveCase{"BooksWritten", 3600, TSaveStep::BooksWritten, "B", 3500, false, false},
                      KilledSaveCase{"VersionWritten", 3600, TSaveStep::VersionWritten, "B", 3500, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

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
