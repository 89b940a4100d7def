/*
 * Four books are stored one at a time, and a filter picked before or during that import must agree
 * with the rows and the count panel at the end. Load plays the import: it fills the table, reports
 * each book through the listing's own load events, then hands the result to LoadEnded. The pick
 * comes from a callback run between two books, on the same thread. RecordingView keeps the cells
 * and panel texts written, which the tests compare.
 */
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/CatalogueListing.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace {

// The import of four books, in which the window's user may pick a filter
// between two books.
class LoadWithPick : public ::testing::Test {
 protected:
  // Stores the titles one by one as an import does; `between` runs after
  // the book of that number.
  TStartupLoad Load(TImportOutcome outcome, int after, const std::function<void()>& between) {
    const TImportRun import = [&](const TLoadEvents& events) {
      const char* titles[] = {"数学一年级上册", "语文一年级上册", "数学二年级上册", "数学七年级上册"};
      for (const char* title : titles) {
        // Books are numbered from 1. The fields are filled before ReportStored, since the listing
        // may read the book as soon as it is told of it.
        const int n = ++books_->BookCount;
        (*books_)[n].Title.Assign(G(title));
        (*books_)[n].Edition.Assign(G("人教版"));
        events.ReportStored(n);
        // The pick comes after the report, so book n is already in the table the filter searches.
        // With `after` 0 no book matches and nothing runs.
        if (n == after) between();
        if (n == 2 && outcome == TImportOutcome::Failed)
          return TImportResult{outcome, G("书目文件 2/2 读取失败"), {}, {}};
      }
      return TImportResult{outcome, {}, {}, {}};
    };
    const TStartupLoad load = RunStartupLoad(*books_, dir_.path(), import, listing_.LoadEvents(*books_));
    listing_.LoadEnded(*books_, load);
    return load;
  }

  static TFilterSelection Mathematics() {
    TFilterSelection subject;
    subject.Subject = 2;
    subject.SubjectText = G("数学");
    return subject;
  }

  std::vector<std::string> ListedTitles() const {
    std::vector<std::string> titles;
    // Row 0 is the heading, so four books make a rowCount of 5.
    for (int row = 1; row < view_.rowCount; ++row) titles.push_back(view_.Cell(1, row));
    return titles;
  }

  TempDir dir_;  // no books.xl: the load imports
  std::unique_ptr<TBookTable> books_ = std::make_unique<TBookTable>();
  RecordingView view_;
  TCatalogueListing listing_{view_};
};

TEST_F(LoadWithPick, APickDuringTheImportIsRunAgainOverTheWholeCatalogueAtItsEnd) {
  Load(TImportOutcome::Complete, 2, [&] { listing_.ShowFiltered(*books_, Mathematics()); });
  EXPECT_EQ(ListedTitles(), (std::vector<std::string>{G("数学一年级上册"), G("数学二年级上册"), G("数学七年级上册")}));
  // Row 2 shows book 3: the index column holds the book's number in the table, not its place among
  // the matches.
  EXPECT_EQ(view_.Cell(IndexColumn, 2), "3");
  EXPECT_EQ(view_.panels[1], G("当前 3"));
}

TEST_F(LoadWithPick, WhileAPickListsTheRowsTheImportWritesNoneOfThem) {
  Load(TImportOutcome::Complete, 2, [&] {
    listing_.ShowFiltered(*books_, Mathematics());
    view_.cells.clear();
  });
  // Books 3 and 4 came while the pick's rows showed: only the filter's run
  // at the end wrote rows, 1 to 3.
  EXPECT_EQ(view_.cells.count({1, 4}), 0u);
  // Of books 1 and 2 one is mathematics, hence 1 at the pick; the run at the end finds books 1, 3
  // and 4. Books 3 and 4 added no count of their own in between.
  EXPECT_EQ(view_.panelHistory[1], (std::vector<std::string>{G("当前 1"), G("当前 3")}));
}

TEST_F(LoadWithPick, APickBeforeTheLoadSawAnEmptyTableAndTheLoadListsAsUsual) {
  listing_.ShowFiltered(*books_, Mathematics());
  EXPECT_EQ(view_.panels[1], G("当前 0"));
  Load(TImportOutcome::Complete, 0, [] {});
  EXPECT_EQ(view_.panels[1], G("总数 4"));
  EXPECT_EQ(view_.rowCount, 5);
  EXPECT_EQ(view_.Cell(1, 2), G("语文一年级上册"));
}

TEST_F(LoadWithPick, AFailedImportLeavesThePicksListAsItWas) {
  const TStartupLoad load = Load(TImportOutcome::Failed, 1, [&] { listing_.ShowFiltered(*books_, Mathematics()); });
  EXPECT_FALSE(load.Whole());
  EXPECT_EQ(load.Problem, G("书目文件 2/2 读取失败"));
  EXPECT_EQ(ListedTitles(), (std::vector<std::string>{G("数学一年级上册")}));
  EXPECT_EQ(view_.panels[1], G("当前 1"));
  EXPECT_EQ(view_.cells.count({1, 2}), 0u) << "book 2 is no row of the pick's";
}

}  // namespace
