// A term's books from one list: ticks kept by book id, the books already in
// the folder, a title found within the filter, and the activity panel's
// texts for a batch.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "catalogue/BookNames.h"
#include "catalogue/FilterItems.h"
#include "catalogue/TickStore.h"
#include "catalogue/TitleSearch.h"
#include "cli/BookChoice.h"
#include "download/BatchText.h"
#include "download/BooksPresent.h"
#include "support/BooksFixture.h"
#include "support/Gbk.h"
#include "support/TempDir.h"
#include "text/GbkText.h"

namespace {

std::unique_ptr<TBookTable> Term() {
  return BooksTable({
      {"数学三年级上册", "人教版", "m3a"},
      {"数学三年级下册", "人教版", "m3b"},
      {"语文三年级上册", "人教版", "y3a"},
      {"数学七年级上册", "人教版", "m7a"},
      {"数学三年级上册", "北师大版", "b3a"},
      {"数学三年级上册", "人教版", "m3a"},  // the first book listed twice
  });
}

TFilterSelection Pick(const char* stage, const char* subject, const char* edition) {
  return filter_items::Selection(*cli::ItemNamed(filter_items::Stages(), stage),
                                 *cli::ItemNamed(filter_items::Subjects(), subject),
                                 *cli::ItemNamed(filter_items::Editions(), edition));
}

// Ticks follow the book, not its row: ticked under one filter, they count
// under another (hidden ones too), and they outlive a new catalogue for the
// books it still has.
TEST(TickStore, TicksFollowTheBookAcrossFiltersAndARefresh) {
  auto books = Term();
  TTickStore ticks;
  const std::vector<int> grade3Maths = FilterBooks(*books, Pick("小学", "数学", "人教版"));
  ASSERT_EQ(grade3Maths, (std::vector<int>{1, 2, 6}));
  for (const int n : grade3Maths) ticks.Tick((*books)[n].Id.View());
  ticks.Toggle((*books)[2].Id.View());  // clicked again: off

  const std::vector<int> lower = FilterBooks(*books, Pick("初中", "全部", "全部"));
  EXPECT_EQ(ticks.Count(), 1u);
  EXPECT_EQ(ticks.CountAmong(*books, lower), 0u);  // the tick is hidden here
  EXPECT_EQ(ticks.CountAmong(*books, grade3Maths), 1u);
  EXPECT_EQ(ticks.TickedRecords(*books), (std::vector<int>{1}));  // one book, listed twice

  ticks.Tick((*books)[5].Id.View());
  auto refreshed = BooksTable({{"数学七年级上册", "人教版", "m7a"}, {"数学三年级上册", "人教版", "m3a"}});
  ticks.KeepOnly(*refreshed);  // b3a is gone from the catalogue
  EXPECT_EQ(ticks.TickedRecords(*refreshed), (std::vector<int>{2}));
  EXPECT_EQ(ticks.Count(), 1u);
  ticks.Tick("");
  EXPECT_EQ(ticks.Count(), 1u);
  ticks.Clear();
  EXPECT_EQ(ticks.Count(), 0u);
}

struct HoldsCase {
  const char* title;
  std::string needle;  // GBK
  bool holds;
};

class HoldsText : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(HoldsText, MatchesWholeCharactersAndAsciiInEitherCase) {
  EXPECT_EQ(gbk::HoldsText(G(GetParam().title), GetParam().needle), GetParam().holds) << Hex(GetParam().needle);
}

// "年级" in GBK is C4 EA BC B6; "暧" is EA BC: a byte-wise find sees it
// inside "年级", a reader does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldsText,
    ::testing::Values(HoldsCase{"数学三年级上册", G("三年级"), true}, HoldsCase{"数学三年级上册", G("数学"), true},
                      HoldsCase{"数学三年级上册", G("上册"), true}, HoldsCase{"数学三年级上册", G("四年级"), false},
                      HoldsCase{"数学三年级上册", G("暧"), false}, HoldsCase{"English Book 3", "book", true},
                      HoldsCase{"English Book 3", "BOOK 3", true}, HoldsCase{"数学三年级上册", "", false},
                      HoldsCase{"", G("数学"), false}));

// The find keeps within the filter's selection, whatever titles outside it
// hold.
TEST(FindBooks, FindsTheGradeWithinTheFiltersSelection) {
  auto books = Term();
  EXPECT_EQ(FindBooks(*books, Pick("全部", "全部", "全部"), G("三年级")), (std::vector<int>{1, 2, 3, 5, 6}));
  EXPECT_EQ(FindBooks(*books, Pick("全部", "数学", "人教版"), G("三年级")), (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(FindBooks(*books, Pick("全部", "数学", "人教版"), G("上册")), (std::vector<int>{1, 4, 6}));
  EXPECT_EQ(FindBooks(*books, Pick("初中", "全部", "全部"), G("三年级")), (std::vector<int>{}));
  EXPECT_EQ(FindBooks(*books, Pick("初中", "全部", "全部"), ""), (std::vector<int>{4}));
}

struct StepCase {
  const char* name;
  std::vector<int> found;
  int current;
  TFindStep step;
  int row;
};

class FoundRow : public ::testing::TestWithParam<StepCase> {};

TEST_P(FoundRow, StepsAndWrapsRound) {
  const StepCase& c = GetParam();
  EXPECT_EQ(::FoundRow(c.found, c.current, c.step), c.row);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundRow,
                         ::testing::Values(StepCase{"HereIsFound", {3, 7, 9}, 7, TFindStep::Here, 7},
                                           StepCase{"HereGoesOn", {3, 7, 9}, 4, TFindStep::Here, 7},
                                           StepCase{"HereWraps", {3, 7, 9}, 10, TFindStep::Here, 3},
                                           StepCase{"Next", {3, 7, 9}, 7, TFindStep::Next, 9},
                                           StepCase{"NextWraps", {3, 7, 9}, 9, TFindStep::Next, 3},
                                           StepCase{"Previous", {3, 7, 9}, 7, TFindStep::Previous, 3},
                                           StepCase{"PreviousWraps", {3, 7, 9}, 3, TFindStep::Previous, 9},
                                           StepCase{"NothingFound", {}, 3, TFindStep::Next, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

void Touch(const std::filesystem::path& file) { std::ofstream(file) << "%PDF-"; }

// Only a book's own file marks it: not a file of another name, not a
// folder of its name, not a partial file.
TEST(BooksInFolder, ReturnsTheRecordsWhoseOwnFileIsThere) {
  auto books = Term();
  const TBookNames names(*books);
  TempDir dir;
  Touch(dir / names.NameOf(1));  // also record 6's: the same book
  Touch(dir / (names.NameOf(2) + ".part"));
  std::filesystem::create_directory(dir / names.NameOf(3));
  Touch(dir / names.NameOf(5));
  Touch(dir / "数学三年级上册_北师大版 (1).pdf");
  EXPECT_EQ(download::BooksInFolder(names, dir.path()), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(download::BooksInFolder(names, dir / "missing"), (std::vector<int>{}));
}

// A full catalogue against a folder holding every book: one read, well
// under the 10 ms a list's refresh may take (the figure itself is printed,
// a loaded machine must not fail the suite).
TEST(BooksInFolder, AFullCatalogueIsOneQuickRead) {
  std::vector<FixtureBook> all;
  for (int k = 1; k <= MaxBooks; ++k) all.push_back({"课本 " + std::to_string(k), "人教版"});
  auto books = BooksTable(all);
  const TBookNames names(*books);
  TempDir dir;
  for (int k = 1; k <= MaxBooks; ++k) Touch(dir / names.NameOf(k));
  const auto start = std::chrono::steady_clock::now();
  const std::vector<int> present = download::BooksInFolder(names, dir.path());
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(present.size(), static_cast<std::size_t>(MaxBooks));
  std::cout << "[ figures  ] " << MaxBooks << " books checked in " << took.count() << " ms\n";
}

struct ActivityCase {
  download::TBatchProgress progress;
  const char* text;
};

class BatchActivityText : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(BatchActivityText, SaysBooksEndedAndTheKnownShare) {
  EXPECT_EQ(download::BatchActivityText(GetParam().progress), G(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchActivityText,
                         ::testing::Values(ActivityCase{{3, 7, 450, 1000}, "下载中 3/7 … 45%"},
                                           ActivityCase{{0, 7, 0, 0}, "下载中 0/7"},
                                           ActivityCase{{0, 2, 0, 5000}, "下载中 0/2 … 0%"},
                                           ActivityCase{{2, 2, 5000, 5000}, "下载中 2/2 … 100%"}));

struct EndCase {
  download::TBatchEnd end;
  const char* text;
};

class BatchEndText : public ::testing::TestWithParam<EndCase> {};

TEST_P(BatchEndText, SaysWhatArrivedAndTheFirstReason) {
  EXPECT_EQ(download::BatchEndText(GetParam().end), G(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchEndText,
                         ::testing::Values(EndCase{{7, 0, 0, ""}, "下载完成 7 本"},
                                           EndCase{{5, 2, 1, G("无法连接服务器")}, "完成5本，失败2本：无法连接服务器"},
                                           EndCase{{0, 1, 0, G("服务器答复 404")}, "完成0本，失败1本：服务器答复 404"},
                                           EndCase{{0, 0, 3, ""}, "勾选的书都已下载"}));

}  // namespace
