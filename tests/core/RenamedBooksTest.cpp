// A refresh that renames a book moves its file to the new name, when the
// file is surely that book's and whole; anything else stays as it is.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <set>

#include "catalogue/BookNames.h"
#include "download/BooksPresent.h"
#include "download/RenamedBooks.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "support/TempDir.h"

namespace {

const std::string kHost = "resource.test";

std::string Origin(const std::string& id) {
  return "https://" + kHost + "/edu_product/esp/assets_document/" + id + ".pkg/pdf.pdf";
}

class RenamedBooks : public ::testing::Test {
 protected:
  // `name` in the books folder with `bytes`, recording `origin` when given.
  void Put(const std::string& name, const std::string& bytes, const std::string& origin = "") {
    std::filesystem::create_directories(folder_);
    WriteFileBytes(folder_ / name, bytes);
    if (!origin.empty())
      ASSERT_EQ(::setxattr((folder_ / name).c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) names.insert(e.path().filename().string());
    return names;
  }
  download::TRenamedFiles Refresh(const std::vector<FixtureBook>& before, const std::vector<FixtureBook>& after) {
    old_ = BooksTable(before);
    new_ = BooksTable(after);
    return download::RenameForNewCatalogue(TBookNames(*old_), TBookNames(*new_), folder_);
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "books";
  std::unique_ptr<TBookTable> old_, new_;
};

struct RenameCase {
  const char* name;
  std::string bytes;
  std::string origin;  // "" for none
  bool renamed;
  bool newNameTaken = false;
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class RetitledBook : public RenamedBooks, public ::testing::WithParamInterface<RenameCase> {};

// The book "b" is retitled; a file under its old name moves to the new one
// only when it records b's address and is whole, never over a file.
TEST_P(RetitledBook, KeepsItsFileOnlyWhenItIsSurelyTheBooks) {
  const RenameCase& c = GetParam();
  Put("数学一年级上册_人教版.pdf", c.bytes, c.origin);
  if (c.newNameTaken) Put("数学一年级上册（修订版）_人教版.pdf", "someone's");
  const auto renamed = Refresh({{"语文一年级上册", "统编版", "a"}, {"数学一年级上册", "人教版", "b"}},
                               {{"语文一年级上册", "统编版", "a"}, {"数学一年级上册（修订版）", "人教版", "b"}});
  EXPECT_TRUE(renamed.Problems.empty());
  if (c.renamed) {
    EXPECT_EQ(renamed.Records, std::vector<int>{2});
    EXPECT_EQ(Files(), std::set<std::string>{"数学一年级上册（修订版）_人教版.pdf"});
    EXPECT_TRUE(ReadFileBytes(folder_ / "数学一年级上册（修订版）_人教版.pdf") == c.bytes);
    EXPECT_EQ(download::BooksInFolder(TBookNames(*new_), folder_), std::vector<int>{2}) << "the mark follows";
  } else {
    EXPECT_TRUE(renamed.Records.empty());
    EXPECT_TRUE(ReadFileBytes(folder_ / "数学一年级上册_人教版.pdf") == c.bytes) << "untouched";
    if (c.newNameTaken) EXPECT_EQ(ReadFileBytes(folder_ / "数学一年级上册（修订版）_人教版.pdf"), "someone's");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RetitledBook,
                         ::testing::Values(RenameCase{"ItsOwnWholeBook", Pdf(20000), Origin("b"), true},
                                           RenameCase{"ItsOwnFromTheAlternateAddressElsewhere", Pdf(20000),
                                                      "https://moved.test/edu_product/esp/assets/b.pkg/pdf.pdf", true},
                                           RenameCase{"AnotherBooks", Pdf(20000), Origin("a"), false},
                                           RenameCase{"NoRecordedOrigin", Pdf(20000), "", false},
                                           RenameCase{"NotWhole", Pdf(20000).substr(0, 15000), Origin("b"), false},
                                           RenameCase{"NoPdf", "<html>404</html>", Origin("b"), false},
                                           RenameCase{"TheNewNameTaken", Pdf(20000), Origin("b"), false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A book that comes to share its title and edition, one that stops sharing
// them, and two that swap titles: each file follows its book.
TEST_F(RenamedBooks, FilesFollowSharedNamesAndSwappedTitles) {
  Put("语文一年级上册_人教版.pdf", Pdf(20000), Origin("b1234567890"));
  Put("英语_外研社版[c1234567].pdf", Pdf(20001), Origin("c1234567890"));
  Put("物理_人教版.pdf", Pdf(20002), Origin("p"));
  Put("化学_人教版.pdf", Pdf(20003), Origin("q"));
  const auto renamed = Refresh({{"语文一年级上册", "人教版", "b1234567890"},
                                {"英语", "外研社版", "c1234567890"},
                                {"英语", "外研社版", "d1234567890"},
                                {"物理", "人教版", "p"},
                                {"化学", "人教版", "q"}},
                               {{"语文一年级上册", "人教版", "b1234567890"},
                                {"语文一年级上册", "人教版", "e1234567890"},
                                {"英语", "外研社版", "c1234567890"},
                                {"化学", "人教版", "p"},
                                {"物理", "人教版", "q"}});
  EXPECT_TRUE(renamed.Problems.empty());
  EXPECT_EQ(renamed.Records, (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(Files(), (std::set<std::string>{"语文一年级上册_人教版[b1234567].pdf", "英语_外研社版.pdf",
                                            "化学_人教版.pdf", "物理_人教版.pdf"}));
  EXPECT_EQ(std::filesystem::file_size(folder_ / "化学_人教版.pdf"), 20002u) << "p's file, under p's new title";
  EXPECT_EQ(std::filesystem::file_size(folder_ / "物理_人教版.pdf"), 20003u);
}

// On a file system that keeps no attributes (a FAT stick; ramfs here) no
// file records its origin: the old name alone says whose it is, as long as
// no book of the new catalogue has it.
TEST_F(RenamedBooks, WithoutAttributesTheOldNameDecidesWhenNoNewBookHasIt) {
  std::filesystem::create_directories(folder_);
  if (::mount("none", folder_.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "mounting ramfs needs root";
  struct Unmount {
    const std::filesystem::path& folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{folder_};
  Put("物理_人教版.pdf", Pdf(20000));
  Put("化学_人教版.pdf", Pdf(20001));
  // b is retitled, its old name free; c is retitled and a new book d takes
  // c's old name, so that file may be either's.
  const auto renamed =
      Refresh({{"物理", "人教版", "b"}, {"化学", "人教版", "c"}},
              {{"物理（新版）", "人教版", "b"}, {"化学（新版）", "人教版", "c"}, {"化学", "人教版", "d"}});
  EXPECT_EQ(renamed.Records, std::vector<int>{1});
  EXPECT_EQ(Files(), (std::set<std::string>{"物理（新版）_人教版.pdf", "化学_人教版.pdf"}));
}

// The names a folder's files may have been given before: a book's plain
// name and any bracketed one starting with its id, also where a title
// holds brackets of its own; no book's former name is looked for
// otherwise.
TEST(BookNames, TellWhichBooksAFileMayHaveBeenNamedFor) {
  const auto table = BooksTable({{"数学", "人教版", "a1234567890"},
                                 {"数学", "人教版", "b1234567890"},
                                 {"[试用]语文", "人教版", "c1234567890"},
                                 {"英语", "人教版", "abc"}});
  const TBookNames names(*table);
  struct Case {
    const char* file;
    std::vector<int> records;
  };
  for (const Case& c : std::vector<Case>{{"数学_人教版.pdf", {1, 2}},
                                         {"数学_人教版[a1234567].pdf", {1}},
                                         {"数学_人教版[b12345678].pdf", {2}},
                                         {"[试用]语文_人教版.pdf", {3}},
                                         {"[试用]语文_人教版[c1234567].pdf", {3}},
                                         {"英语_人教版.pdf", {4}},
                                         {"英语_人教版[abc].pdf", {}},
                                         {"数学_人教版[z1234567].pdf", {}},
                                         {"notes.txt", {}}}) {
    std::vector<int> records = names.MayHaveBeenNamed(c.file);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, c.records) << c.file;
  }
}

}  // namespace
