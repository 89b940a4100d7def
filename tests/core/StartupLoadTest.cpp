/*
 * Drives the start-up load against real files in a temporary folder and checks what reaches the
 * book table and a recording view. A books.xl in the folder is read and the import left alone;
 * without one, the import callback fills the table. Where the list matters, a TCatalogueListing
 * supplies the events passed to the load and is then given the result through LoadEnded, with the
 * same table. The view's row count includes the header, so n listed books make n + 1 rows.
 */
#include <gtest/gtest.h>

#include <functional>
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
  // Only books.xl is written, with no continuation and no version file, so 3000 titles load as a
  // truncated catalogue.
  SaveBooks(*t, dir / "books.xl");
}

// ADD_FAILURE marks the test failed without leaving the callback, so a default result is returned
// for the load to go on with.
const TImportRun kNoImport = [](const TLoadEvents&) {
  ADD_FAILURE() << "a cache file is there: the service must not be asked";
  return TImportResult{};
};

// The load as the window runs it: what it finds written into the list.
bool RunStartupLoad(TBookTable& books, RecordingView& view, const std::filesystem::path& folder,
                    const TImportRun& import) {
  TCatalogueListing listing(view);
  // This function's own name hides the core's from ordinary lookup; the call finds the core's
  // through its TBookTable argument.
  const TStartupLoad load = RunStartupLoad(books, folder, import, listing.LoadEvents(books));
  listing.LoadEnded(books, load);
  EXPECT_EQ(load.Count, books.BookCount);
  // Whole() is true for a truncated load as well, so tests that must tell the two apart make these
  // calls themselves and keep the TStartupLoad.
  return load.Whole();
}

TEST(StartupLoad, EmptyCacheFileListsNothing) {
  TempDir dir;
  // Zero bytes still count as a cache file: a whole catalogue of no books, with no import to
  // replace it.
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
  // Counting stops at the first empty title, so "a" and "b" make 2. Record 4 is still read from
  // the file, but its row gets no title cell.
  EXPECT_EQ(books->BookCount, 2);
  EXPECT_EQ(view.rowCount, 3);
  EXPECT_EQ(view.cells.count({1, 4}), 0u);
  EXPECT_EQ((*books)[4].Title.View(), "d");
}

// A cache of 3600 books: books.xl's 3000 and books.xl.more's 600, listed
// in their rows, the total the real one.
TEST(StartupLoad, ListsTheBooksOfBothCacheFiles) {
  TempDir dir;
  auto saved = std::make_unique<TBookTable>();
  saved->Grow(3600);
  for (int n = 1; n <= 3600; ++n) (*saved)[n].Title.Assign("T" + std::to_string(n));
  saved->BookCount = 3600;
  SaveCatalogue(*saved, "{\"v\":1}", {dir.path(), dir / "books"});

  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  TCatalogueListing listing(view);
  const TStartupLoad load = RunStartupLoad(*books, dir.path(), kNoImport, listing.LoadEvents(*books));
  listing.LoadEnded(*books, load);
  EXPECT_TRUE(load.WorthSaving());
  EXPECT_FALSE(load.Truncated);
  EXPECT_EQ(load.VersionFile, "{\"v\":1}");
  EXPECT_EQ(books->BookCount, 3600);
  EXPECT_EQ(view.rowCount, 3601);
  EXPECT_EQ(view.panels[1], G("总数 3600"));
  EXPECT_EQ(view.panelHistory[2], (std::vector<std::string>{G("加载数据中 ..."), G("加载完成")}));
  // Record 3001 is the first from books.xl.more, so this row checks the seam between the two
  // files.
  EXPECT_EQ(view.Cell(1, 3001), "T3001");
  EXPECT_EQ(view.Cell(IndexColumn, 3600), "3600");
}

// A books.xl full of books that nothing continues may be the first 3000 of
// a larger catalogue (an older copy of the program kept no more, or a save
// stopped between the files): its books are listed, it says so, and it
// has no version, so that a refresh imports.
TEST(StartupLoad, AFullBooksXlThatNothingContinuesIsTruncated) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> beside;
  };
  // The second case has the size of a continuation with one book, 32 bytes and one 350-byte
  // record, so its content has to rule it out.
  const std::vector<Case> cases = {
      {"nothing beside it", [](const std::filesystem::path&) {}},
      {"another books.xl's continuation",
       [](const std::filesystem::path& dir) { WriteFileBytes(dir / "books.xl.more", std::string(32 + 350, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> titles;
    for (int i = 1; i <= BooksFileRecords; ++i) titles.push_back("T" + std::to_string(i));
    WriteCache(dir, titles);
    // The version file is there in both cases, so the empty VersionFile below comes from the
    // truncation, not from a missing file.
    WriteFileBytes(dir / "books.xl.version", "{\"v\":1}");
    c.beside(dir.path());
    auto books = std::make_unique<TBookTable>();
    RecordingView view;
    TCatalogueListing listing(view);
    const TStartupLoad load = RunStartupLoad(*books, dir.path(), kNoImport, listing.LoadEvents(*books));
    listing.LoadEnded(*books, load);
    EXPECT_TRUE(load.Truncated);
    EXPECT_TRUE(load.Whole()) << "its books are listed";
    EXPECT_FALSE(load.WorthSaving());
    EXPECT_EQ(load.VersionFile, std::nullopt) << "never current";
    EXPECT_EQ(books->BookCount, 3000);
    EXPECT_EQ(view.panels[1], G("总数 3000"));
    EXPECT_EQ(view.panelHistory[2].back(), G("书目不完整，请按 F5 更新"));
  }
}

// Any bytes at all: every length byte may claim more than its field holds.
TEST(StartupLoad, ArbitraryBytesListWithoutReadingPastAField) {
  TempDir dir;
  std::string bytes(BooksFileSize, '\xFF');
  // Each seventh byte becomes the low byte of i * 31: 0 at 0, 217 at 7, 178 at 14. Records are 350
  // bytes, a multiple of 7, so the same offsets change in every record and the rest stay FF.
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
  WriteFileBytes(dir / "books.xl", bytes);
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  EXPECT_TRUE(RunStartupLoad(*books, view, dir.path(), kNoImport)) << "the file's catalogue is whole";
  EXPECT_EQ(books->BookCount, BooksFileRecords);
  for (int row = 1; row <= BooksFileRecords; ++row) {
    // The title field holds 80 bytes and the edition 50, so a length byte of 255 has to be clamped
    // to that.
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
    // The import sets BookCount in the table itself; the result it returns carries the outcome,
    // not the number of books.
    const bool whole = RunStartupLoad(*books, view, dir.path(), [&](const TLoadEvents&) {
      ++calls;
      EXPECT_EQ(books->BookCount, 0);
      books->BookCount = 5;
      return TImportResult{c.outcome, {}, {}, {}};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(whole, c.whole);
    // After a failed import the table still counts 5 books, but none are listed and panel 1 gets
    // no total.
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
  // The import has to be tried first: once WriteCache adds a books.xl, the load reads that and
  // never calls the callback.
  const TStartupLoad imported = RunStartupLoad(*books, dir.path(),
                                               [](const TLoadEvents&) {
                                                 return TImportResult{TImportOutcome::Complete, {}, "{\"v\":2}", {}};
                                               },
                                               {});
  EXPECT_EQ(imported.VersionFile, "{\"v\":2}");

  WriteCache(dir, {"a"});
  // The table is the one the import filled, so this also shows that the import's version does not
  // carry over to the next load.
  EXPECT_EQ(RunStartupLoad(*books, dir.path(), kNoImport, {}).VersionFile, std::nullopt) << "a cache without one";
  WriteFileBytes(dir / VersionFileName, "{\"v\":1}");
  EXPECT_EQ(RunStartupLoad(*books, dir.path(), kNoImport, {}).VersionFile, "{\"v\":1}");
}

}  // namespace
