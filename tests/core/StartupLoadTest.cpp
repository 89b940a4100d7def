#include <gtest/gtest.h>

#include <memory>

#include "catalogue/CatalogueListing.h"
#include "catalogue/StartupLoad.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace {

// A books.xl whose records 1..titles.size() carry the given titles; an empty
// entry leaves that record's title empty.
void WriteCache(const TempDir& dir, const std::vector<std::string>& titles) {
  auto t = std::make_unique<TBookTable>();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    (*t)[n].Title.Assign(titles[i]);
    (*t)[n].Edition.Assign(G("人教版"));
  }
  SaveBooks(*t, dir / "books.xl");
}

const TImportRun kNoImport = [](const TLoadEvents&) {
  ADD_FAILURE() << "a cache file is there: the service must not be asked";
  return TImportResult{};
};

// The load as the window runs it: what it finds written into the list.
bool RunStartupLoad(TBookTable& books, RecordingView& view, const std::filesystem::path& folder,
                    const TImportRun& import) {
  TCatalogueListing listing(view);
  const TStartupLoad load = RunStartupLoad(books, folder, import, listing.LoadEvents(books));
  listing.LoadEnded(books, load);
  EXPECT_EQ(load.Count, books.BookCount);
  return load.Whole();
}

TEST(StartupLoad, EmptyCacheFileListsNothing) {
  TempDir dir;
  WriteFileBytes(dir / "books.xl", "");
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  EXPECT_TRUE(RunStartupLoad(*books, view, dir.path(), kNoImport)) << "the file's catalogue is whole";
  EXPECT_EQ(view.panelHistory[2], (std::vector<std::string>{G("加载数据中 ..."), G("加载完成")}));
  EXPECT_EQ(view.repaints, 2) << "every activity shows at once";
  EXPECT_EQ(view.rowCount, 1);
  EXPECT_EQ(view.panels[1], G("总数 0"));
  EXPECT_EQ(books->BookCount, 0);
}

TEST(StartupLoad, ListsAllThreeThousandRecords) {
  TempDir dir;
  std::vector<std::string> titles;
  for (int i = 1; i <= BooksFileRecords; ++i) titles.push_back("T" + std::to_string(i));
  WriteCache(dir, titles);
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  EXPECT_TRUE(RunStartupLoad(*books, view, dir.path(), kNoImport)) << "the file's catalogue is whole";
  EXPECT_EQ(books->BookCount, 3000);
  EXPECT_EQ(view.rowCount, 3001);
  EXPECT_EQ(view.panels[1], G("总数 3000"));
  EXPECT_EQ(view.Cell(1, 3000), "T3000");
  EXPECT_EQ(view.Cell(2, 3000), G("人教版"));
  EXPECT_EQ(view.Cell(IndexColumn, 3000), "3000");
}

TEST(StartupLoad, EmptyTitleEndsTheListButStaysInTheTable) {
  TempDir dir;
  WriteCache(dir, {"a", "b", "", "d"});
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  EXPECT_TRUE(RunStartupLoad(*books, view, dir.path(), kNoImport)) << "the file's catalogue is whole";
  EXPECT_EQ(books->BookCount, 2);
  EXPECT_EQ(view.rowCount, 3);
  EXPECT_EQ(view.cells.count({1, 4}), 0u);
  EXPECT_EQ((*books)[4].Title.View(), "d");
}

// Any bytes at all: every length byte may claim more than its field holds.
TEST(StartupLoad, ArbitraryBytesListWithoutReadingPastAField) {
  TempDir dir;
  std::string bytes(BooksFileSize, '\xFF');
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
  WriteFileBytes(dir / "books.xl", bytes);
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  EXPECT_TRUE(RunStartupLoad(*books, view, dir.path(), kNoImport)) << "the file's catalogue is whole";
  EXPECT_EQ(books->BookCount, BooksFileRecords);
  for (int row = 1; row <= BooksFileRecords; ++row) {
    EXPECT_LE(view.Cell(1, row).size(), 80u);
    EXPECT_LE(view.Cell(2, row).size(), 50u);
  }
  EXPECT_EQ(view.Cell(1, 1), bytes.substr(38, 80));
}

TEST(StartupLoad, WithoutCacheFileTheImportRunsAndItsOutcomeDecidesTheEnd) {
  struct Case {
    TImportOutcome outcome;
    bool whole;
  };
  for (const Case& c : {Case{TImportOutcome::Complete, true}, Case{TImportOutcome::StoppedAtCap, true},
                        Case{TImportOutcome::Failed, false}}) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    TempDir dir;
    auto books = std::make_unique<TBookTable>();
    books->BookCount = 99;  // whatever was there, the load starts from zero
    RecordingView view;
    int calls = 0;
    const bool whole = RunStartupLoad(*books, view, dir.path(), [&](const TLoadEvents&) {
      ++calls;
      EXPECT_EQ(books->BookCount, 0);
      books->BookCount = 5;
      return TImportResult{c.outcome, {}, {}, {}};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(view.rowCount, c.whole ? 6 : -1);
    EXPECT_EQ(view.panels.count(1), c.whole ? 1u : 0u);
    if (c.whole) {
      EXPECT_EQ(view.panels[1], G("总数 5"));
    }
  }
}

// The table's version is its version file: the one beside books.xl, or the
// import's.
TEST(StartupLoad, TheTableComesWithTheVersionFileItCameFrom) {
  TempDir dir;
  auto books = std::make_unique<TBookTable>();
  const TStartupLoad imported = RunStartupLoad(*books, dir.path(),
                                               [](const TLoadEvents&) {
                                                 return TImportResult{TImportOutcome::Complete, {}, "{\"v\":2}", {}};
                                               },
                                               {});
  EXPECT_EQ(imported.VersionFile, "{\"v\":2}");

  WriteCache(dir, {"a"});
  EXPECT_EQ(RunStartupLoad(*books, dir.path(), kNoImport, {}).VersionFile, std::nullopt) << "a cache without one";
  WriteFileBytes(dir / VersionFileName, "{\"v\":1}");
  EXPECT_EQ(RunStartupLoad(*books, dir.path(), kNoImport, {}).VersionFile, "{\"v\":1}");
}

}  // namespace
