#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>
#include <sstream>

#include "catalogue/Download.h"
#include "catalogue/Filter.h"
#include "catalogue/StartupLoad.h"
#include "cli/Cli.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TempDir.h"
#include "text/GbkText.h"

namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun RunCli(const cli::TCliContext& context, std::vector<std::string> args) {
  args.insert(args.begin(), "chengye-textbooks-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), context, out, err);
  return {status, out.str(), err.str()};
}

cli::TCliContext ContextFor(const std::filesystem::path& programFolder, const std::string& catalogueHost) {
  const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
  cli::TCliContext context;
  context.CatalogueHost = catalogueHost;
  context.ResourceHost = service.host;
  context.Fetch.ExtraCaBundle = service.caBundle;
  context.Places = DataPlacesFor(programFolder);
  return context;
}

std::vector<int> JsonIndices(const std::string& json) {
  simdjson::dom::parser parser;
  std::vector<int> indices;
  for (simdjson::dom::element book : parser.parse(json).get_array()) indices.push_back(int(int64_t(book["index"])));
  return indices;
}

// The catalogue the companion imported, loaded as the window loads it.
class CliListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const CliRun first =
        RunCli(ContextFor(folder_->path(), SampleService::Load(SAMPLE_SERVICE_DIR).host), {"list", "--json"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(JsonIndices(first.out).size(), 3000u);
    books_ = std::make_unique<TBookTable>().release();
    RunStartupLoad(
        *books_, folder_->path(),
        [](const TLoadEvents&) {
          ADD_FAILURE() << "no books.xl was saved";
          return TImportResult{};
        },
        {});
  }
  static void TearDownTestSuite() {
    delete books_;
    delete folder_;
  }

  // Later runs never ask the service for the catalogue again.
  static cli::TCliContext Offline() { return ContextFor(folder_->path(), "127.0.0.1:1"); }

  static TempDir* folder_;
  static TBookTable* books_;
};

TempDir* CliListTest::folder_ = nullptr;
TBookTable* CliListTest::books_ = nullptr;

TEST_F(CliListTest, TheImportIsKeptInBooksXl) {
  EXPECT_EQ(std::filesystem::file_size(folder_->path() / "books.xl"), BooksFileSize);
  EXPECT_EQ(books_->BookCount, 3000);
}

struct ListCase {
  const char* name;
  std::vector<std::string> args;
  int stage, subject, edition;  // the window's items for the same selection
  const char* search;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListSelection : public CliListTest, public ::testing::WithParamInterface<ListCase> {};

// The same rows as the window's filter with the same three items picked,
// less the titles without the search text.
TEST_P(ListSelection, ListsTheRowsOfTheWindowsFilter) {
  const ListCase& c = GetParam();
  auto given = [&](const std::string& option) {
    const auto at = std::find(c.args.begin(), c.args.end(), option);
    return at == c.args.end() ? std::string("全部") : *(at + 1);
  };
  TFilterSelection selection;
  selection.Stage = c.stage;
  selection.Subject = c.subject;
  selection.SubjectText = G(given("--subject"));
  selection.Edition = c.edition;
  selection.EditionText = G(given("--edition"));
  std::vector<int> expected;
  for (const int n : FilterBooks(*books_, selection))
    if (std::string(c.search).empty() || gbk::Contains((*books_)[n].Title.View(), G(c.search))) expected.push_back(n);

  std::vector<std::string> args = {"list", "--json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliRun run = RunCli(Offline(), args);

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(JsonIndices(run.out), expected);
  EXPECT_EQ(expected.empty(), std::string(c.name) == "NothingMatches") << "each other case selects some books";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ListSelection,
    ::testing::Values(
        ListCase{"Everything", {}, 0, 0, 0, ""}, ListCase{"PrimarySchool", {"--stage", "小学"}, 1, 0, 0, ""},
        ListCase{"JuniorMaths", {"--stage", "初中", "--subject", "数学"}, 2, 2, 0, ""},
        ListCase{
            "SeniorPhysicsOfOneEdition", {"--stage", "高中", "--subject", "物理", "--edition", "人教版"}, 3, 5, 2, ""},
        ListCase{"EditionListedTwice", {"--edition", "青岛版"}, 0, 0, 8, ""},
        ListCase{"SchoolForTheBlind", {"--edition", "盲校"}, 0, 0, 54, ""},
        ListCase{"ActivityBooks", {"--subject", "活动手册"}, 0, 14, 0, ""},
        ListCase{"AllThreeSwitchedOff", {"--stage", "全部", "--subject", "全部", "--edition", "全部"}, 0, 0, 0, ""},
        ListCase{"Search", {"--search", "八年级"}, 0, 0, 0, "八年级"},
        ListCase{
            "SearchWithinFilters", {"--stage", "初中", "--edition", "北师大版", "--search", "上册"}, 2, 0, 3, "上册"},
        ListCase{"NothingMatches", {"--search", "没有这本书"}, 0, 0, 0, "没有这本书"}),
    [](const auto& p) { return std::string(p.param.name); });

// One line per book: index, title, edition, and whether it is downloaded.
TEST_F(CliListTest, LinesShowWhichBooksAreDownloaded) {
  const cli::TCliContext context = Offline();
  const std::vector<int> maths =
      JsonIndices(RunCli(context, {"list", "--json", "--stage", "初中", "--subject", "数学"}).out);
  ASSERT_GE(maths.size(), 2u);
  const TBookInfo& first = (*books_)[maths[0]];
  const auto file = LocalPdfPath(context.Places.BooksFolder, first.Title.View(), first.Edition.View());
  std::filesystem::create_directories(file.parent_path());
  WriteFileBytes(file, "%PDF-");

  const CliRun run = RunCli(context, {"list", "--stage", "初中", "--subject", "数学"});
  std::filesystem::remove(file);

  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), maths.size() + 1);
  EXPECT_EQ(rows.back(), "共 " + std::to_string(maths.size()) + " 本");
  for (std::size_t i = 0; i < maths.size(); ++i) {
    const TBookInfo& book = (*books_)[maths[i]];
    std::istringstream fields(rows[i]);
    std::string index, title, edition, mark;
    fields >> index >> title >> edition >> mark;
    EXPECT_EQ(index, std::to_string(maths[i]));
    EXPECT_EQ(title, gbk::ToUtf8(book.Title.View()));
    EXPECT_EQ(edition, gbk::ToUtf8(book.Edition.View()));
    // Another book of the same title and edition shares the file.
    const bool sameFile = LocalPdfPath(context.Places.BooksFolder, book.Title.View(), book.Edition.View()) == file;
    EXPECT_EQ(mark, sameFile ? "已下载" : "") << rows[i];
  }
}

struct FailedLoadCase {
  const char* name;
  const char* catalogueHost;  // null for the sample service
  bool interrupted;
  int status;
  const char* says;
};

void PrintTo(const FailedLoadCase& c, std::ostream* os) { *os << c.name; }

class FailedLoad : public ::testing::TestWithParam<FailedLoadCase> {};

// Without a whole catalogue nothing is listed and nothing is kept.
TEST_P(FailedLoad, SaysWhyAndKeepsNothing) {
  const FailedLoadCase& c = GetParam();
  TempDir folder;
  cli::TCliContext context =
      ContextFor(folder.path(), c.catalogueHost ? c.catalogueHost : SampleService::Load(SAMPLE_SERVICE_DIR).host);
  context.Interrupted = [&] { return c.interrupted; };

  const CliRun run = RunCli(context, {"list"});

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "books.xl"));
}

INSTANTIATE_TEST_SUITE_P(Imports, FailedLoad,
                         ::testing::Values(FailedLoadCase{"NoService", "127.0.0.1:1", false, 1, "无法获取书目"},
                                           FailedLoadCase{"Interrupted", nullptr, true, 130, "已中断"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
