/*
 * Checks the catalogue filter at two levels: the record indices that FilterBooks returns, and the
 * rows and panel text that a TCatalogueListing writes into a RecordingView. Pick turns three list
 * positions into a selection, and Table builds small catalogues in GBK. The parameterized cases
 * share one sample table and name their expected books by record index, so its order is part of
 * each expectation. The remaining tests cover row contents, an empty table, leftover bytes behind
 * a shortened title, and the item lists themselves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/CatalogueListing.h"
#include "catalogue/Filter.h"
#include "catalogue/FilterItems.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"

namespace {

struct Book {
  const char* title;
  const char* edition;
};

std::unique_ptr<TBookTable> Table(std::initializer_list<Book> list) {
  auto t = std::make_unique<TBookTable>();
  for (const Book& b : list) {
    // The count goes up before it serves as the index, so the first book lands in record 1, not 0.
    ++t->BookCount;
    (*t)[t->BookCount].Title.Assign(G(b.title));
    (*t)[t->BookCount].Edition.Assign(G(b.edition));
  }
  return t;
}

// Arguments are positions in the item lists, where 0 is 全部. Subject and edition texts come from
// those same positions, so index and text always agree; both must lie within their lists.
TFilterSelection Pick(int stage, int subject, int edition) {
  TFilterSelection s;
  s.Stage = stage;
  s.Subject = subject;
  s.SubjectText = G(filter_items::Subjects()[static_cast<std::size_t>(subject)]);
  s.Edition = edition;
  s.EditionText = G(filter_items::Editions()[static_cast<std::size_t>(edition)]);
  return s;
}

// The filter as the window runs it: its rows and panel written into a list.
int ShowFiltered(const TBookTable& books, const TFilterSelection& selection, RecordingView& view) {
  TCatalogueListing listing(view);
  return listing.ShowFiltered(books, selection);
}

// Starts at row 1 because row 0 holds no book: an empty listing still has a rowCount of 1.
std::vector<std::string> ListedIndices(const RecordingView& v) {
  std::vector<std::string> out;
  for (int r = 1; r < v.rowCount; ++r) out.push_back(v.Cell(IndexColumn, r));
  return out;
}

using Indices = std::vector<std::string>;

// Built once and shared, so tests must only read it. Inserting a book shifts the indices behind
// it, and even one added at the end changes the "All" case.
const std::unique_ptr<TBookTable>& Sample() {
  static const auto table = Table({
      {"数学一年级上册", "人教版"},         // 1
      {"语文七年级下册", "统编版"},         // 2
      {"普高·数学必修第一册", "北师大版"},  // 3
      {"数学八年级上册", "北师大版"},       // 4
      {"小学英语", "人教版"},               // 5: no grade keyword
      {"科学三年级上册", "人教鄂教版"},     // 6
      {"高中信息技术", "人教版"},           // 7
      {"自然科学九年级", "青岛版"},         // 8
      {"数学九年级下册", "北师大版"},       // 9
  });
  return table;
}

// The expected indices are text, as the view's cells are, and stand in table order. The name
// becomes part of the test's name, so it must be unique and alphanumeric.
struct FilterCase {
  const char* name;
  int stage, subject, edition;
  Indices expected;
};

// Lets GoogleTest print a failing case by its name.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, ListsTheBooksThatPassAllThreeTests) {
  const FilterCase& c = GetParam();
  std::vector<std::string> passed;
  for (const int k : FilterBooks(*Sample(), Pick(c.stage, c.subject, c.edition))) passed.push_back(std::to_string(k));
  EXPECT_EQ(passed, c.expected);

  RecordingView view;
  const int m = ShowFiltered(*Sample(), Pick(c.stage, c.subject, c.edition), view);
  EXPECT_EQ(ListedIndices(view), c.expected);
  // One row more than the books listed; with nothing passing, m is 0 and rowCount 1.
  EXPECT_EQ(m + 1, view.rowCount);
  EXPECT_EQ(view.panels[1], G("当前 ") + std::to_string(c.expected.size()));
}

// Indices into the item lists: stage 1 小学 2 初中 3 高中; subject 2 数学,
// 13 科学; edition 2 人教版, 3 北师大版, 8 and 35 青岛版.
INSTANTIATE_TEST_SUITE_P(Selections, FilterTest,
                         ::testing::Values(FilterCase{"All", 0, 0, 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
                                           FilterCase{"PrimaryByGradeKeywords", 1, 0, 0, {"1", "6"}},
                                           FilterCase{"JuniorByGradeKeywords", 2, 0, 0, {"2", "4", "8", "9"}},
                                           FilterCase{"SeniorByPuGaoOrGaoZhong", 3, 0, 0, {"3", "7"}},
                                           FilterCase{"SubjectAnywhereInTitle", 0, 13, 0, {"6", "8"}},
                                           FilterCase{"EditionDoesNotMatchInsideALongerName", 0, 0, 2, {"1", "5", "7"}},
                                           FilterCase{"QingdaoFirstItem", 0, 0, 8, {"8"}},
                                           FilterCase{"QingdaoSecondItem", 0, 0, 35, {"8"}},
                                           FilterCase{"AllThreeTogether", 2, 2, 3, {"4", "9"}},
                                           FilterCase{"NothingPasses", 1, 2, 3, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The selection passes records 4 and 9, which land in rows 1 and 2, so a row number written by
// mistake would show.
TEST(Filter, RowsHoldTitleEditionAndTheRecordIndexNotTheRowNumber) {
  RecordingView view;
  ShowFiltered(*Sample(), Pick(2, 2, 3), view);
  EXPECT_EQ(view.Cell(1, 1), G("数学八年级上册"));
  EXPECT_EQ(view.Cell(2, 1), G("北师大版"));
  EXPECT_EQ(view.Cell(IndexColumn, 1), "4");
  EXPECT_EQ(view.Cell(IndexColumn, 2), "9");
  EXPECT_EQ(view.cells.count({0, 1}), 0u) << "column 0 belongs to the list";
}

TEST(Filter, EmptyTableListsNothing) {
  TBookTable empty;
  RecordingView view;
  EXPECT_EQ(ShowFiltered(empty, Pick(0, 0, 0), view), 0);
  EXPECT_EQ(view.rowCount, 1);
  EXPECT_EQ(view.panels[1], G("当前 0"));
  EXPECT_TRUE(view.cells.empty());
}

// Stage 1 goes by grade keywords, so a search running past the stored length would still find 一年级
// and list record 1.
TEST(Filter, OnlyTheStoredBytesTakePart) {
  auto t = Table({{"数学", "x"}});
  (*t)[1].Title.Assign(G("数学一年级"));
  (*t)[1].Title.Assign(G("数学"));  // "一年级" still lies behind the length
  EXPECT_TRUE(FilterBooks(*t, Pick(1, 0, 0)).empty());
}

// The filter compares the items' GBK bytes: an item without a GBK form would
// fail only when picked.
TEST(FilterItems, EveryListStartsWithAllAndHasGbkForms) {
  // Selections use index 0 for no restriction, which holds only while 全部 stands first in each
  // list.
  for (auto list : {filter_items::Stages(), filter_items::Subjects(), filter_items::Editions()}) {
    EXPECT_EQ(list[0], "全部");
    for (auto item : list) EXPECT_NO_THROW(gbk::Literal(item)) << item;
  }
}

}  // namespace
