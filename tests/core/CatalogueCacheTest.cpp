#include <gtest/gtest.h>

#include <memory>

#include "catalogue/CatalogueCache.h"
#include "catalogue/StartupLoad.h"
#include "files/FileError.h"
#include "support/BooksFixture.h"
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

}  // namespace
