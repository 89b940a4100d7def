#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "catalogue/Filter.h"
#include "catalogue/StartupLoad.h"
#include "cli/Cli.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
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
    RunStartupLoad(*books_, folder_->path(),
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

// One line per book: index, title, edition, and whether it is downloaded;
// the count goes to the reader, not among the rows a script counts. A
// book's file is its own: another book of its title and edition is not
// marked by it.
TEST_F(CliListTest, LinesShowWhichBooksAreDownloaded) {
  const cli::TCliContext context = Offline();
  const std::vector<int> maths =
      JsonIndices(RunCli(context, {"list", "--json", "--stage", "初中", "--subject", "数学"}).out);
  ASSERT_GE(maths.size(), 2u);
  const TBookNames names(*books_);
  const auto file = context.Places.BooksFolder / names.NameOf(maths[0]);
  std::filesystem::create_directories(file.parent_path());
  WriteFileBytes(file, "%PDF-");

  const CliRun run = RunCli(context, {"list", "--stage", "初中", "--subject", "数学"});
  std::filesystem::remove(file);

  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), maths.size());
  EXPECT_EQ(run.err, "共 " + std::to_string(maths.size()) + " 本\n");
  for (std::size_t i = 0; i < maths.size(); ++i) {
    const TBookInfo& book = (*books_)[maths[i]];
    std::istringstream fields(rows[i]);
    std::string index, title, edition, mark;
    fields >> index >> title >> edition >> mark;
    EXPECT_EQ(index, std::to_string(maths[i]));
    EXPECT_EQ(title, gbk::ToUtf8(book.Title.View()));
    EXPECT_EQ(edition, gbk::ToUtf8(book.Edition.View()));
    EXPECT_EQ(mark, i == 0 ? "已下载" : "") << rows[i];
  }
}

// The sample catalogue, like the service's, holds many titles and editions
// of more than one book. Each book still has a file of its own, and the
// books of one title and edition are told apart in the list's file names.
// A book's file under the plain name it had before the catalogue brought
// the others is counted only once it is given its name, on the proof of
// its recorded address.
TEST_F(CliListTest, EveryBookOfTheCatalogueHasAFileOfItsOwn) {
  const TBookNames names(*books_);
  std::map<std::string, std::set<std::string>> idsByName;
  std::map<std::pair<std::string, std::string>, std::vector<int>> byTitleAndEdition;
  for (int n = 1; n <= books_->BookCount; ++n) {
    const TBookInfo& book = (*books_)[n];
    idsByName[names.NameOf(n)].insert(std::string(book.Id.View()));
    byTitleAndEdition[{std::string(book.Title.View()), std::string(book.Edition.View())}].push_back(n);
  }
  for (const auto& [name, ids] : idsByName) EXPECT_EQ(ids.size(), 1u) << name;
  std::size_t shared = 0;
  std::vector<int> pair;
  for (const auto& [key, records] : byTitleAndEdition)
    if (records.size() > 1) {
      ++shared;
      if (pair.empty()) pair = records;
    }
  EXPECT_GT(shared, 100u) << "the catalogue has titles and editions of more than one book";
  ASSERT_GE(pair.size(), 2u);

  const cli::TCliContext context = Offline();
  const std::filesystem::path& folder = context.Places.BooksFolder;
  std::filesystem::create_directories(folder);
  WriteFileBytes(folder / names.NameOf(pair[0]), "%PDF-");
  const TBookInfo& second = (*books_)[pair[1]];
  const auto plain = folder / BookFileName(second.Title.View(), second.Edition.View());
  WriteFileBytes(plain, Pdf(20000));
  const std::string origin = PdfUrl(context.ResourceHost, second.Id.View());
  ASSERT_EQ(::setxattr(plain.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
  const CliRun run = RunCli(context, {"list", "--json", "--search", gbk::ToUtf8(second.Title.View())});
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder)) left.insert(e.path().filename().string());
  std::filesystem::remove_all(folder);

  ASSERT_EQ(run.status, 0) << run.err;
  simdjson::dom::parser parser;
  std::set<std::string> files;
  for (simdjson::dom::element book : parser.parse(run.out).get_array()) {
    const int index = int(int64_t(book["index"]));
    if (std::find(pair.begin(), pair.end(), index) == pair.end()) continue;
    files.insert(std::string(std::string_view(book["file"])));
    EXPECT_EQ(bool(book["downloaded"]), index == pair[0] || index == pair[1]) << index;
  }
  EXPECT_EQ(files.size(), pair.size()) << "one file name for each book of one title and edition";
  EXPECT_EQ(left, (std::set<std::string>{names.NameOf(pair[0]), names.NameOf(pair[1])}));
}

// On a file system without extended attributes (a FAT stick; ramfs here) a
// book cut short by Ctrl+C cannot be continued: nothing of it is kept, and
// the summary says so instead of pointing at a partial file.
TEST(CliDownload, AnInterruptWhereNothingCanBeContinuedSaysNothingWasKept) {
  TempDir dir;
  const std::filesystem::path stick = dir / "stick";
  std::filesystem::create_directories(stick);
  if (::mount("none", stick.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "mounting ramfs needs root";
  struct Unmount {
    const std::filesystem::path& folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{stick};
  WriteBooksFile(stick / "books.xl", {{"物理八年级上册", "人教版", "slow-20mb"}});
  cli::TCliContext context = ContextFor(stick, "127.0.0.1:1");
  // Once some of the book has arrived.
  context.Interrupted = [&] {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(stick / "assets", ec))
      if (e.file_size(ec) > 0) return true;
    return false;
  };

  const CliRun run = RunCli(context, {"download", "1"});

  EXPECT_EQ(run.status, 130) << run.out << run.err;
  EXPECT_NE(run.err.find("未完成 1 本。已下载的部分无法续传，没有保留，再次运行同一命令将从头下载。"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find(".part"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("无法保留，下次从头下载"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(stick / "assets"));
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
