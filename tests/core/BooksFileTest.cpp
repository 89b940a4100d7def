/*
 * Checks how a table of books is kept on disk, down to the byte offsets. Tests fill a table, save
 * it into a temporary folder, and compare the file with the table's own bytes or load it into a
 * second table. The first 3000 records go to a file of fixed size; later ones go to a second file
 * tied to the first by its digest, so that one is loaded only after the first. Others damage,
 * shorten, remove or block the files and check what the table or the folder still holds. The
 * digest and the wording of file errors are tested on their own.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <span>

#include "catalogue/BookTable.h"
#include "files/FileError.h"
#include "files/SystemReason.h"
#include "platform/Digest.h"
#include "support/Gbk.h"
#include "support/TempDir.h"

namespace {

std::unique_ptr<TBookTable> NewTable() { return std::make_unique<TBookTable>(); }

std::string TableBytes(const TBookTable& t) {
  // The length is passed explicitly because the image is full of zero bytes, which would end a C
  // string early.
  return std::string(reinterpret_cast<const char*>(t.BooksFileImage().data()), BooksFileSize);
}

TEST(BookTable, RecordsAreNumberedFromOne) {
  auto t = NewTable();
  (*t)[1].Title.Assign("first");
  (*t)[BooksFileRecords].Title.Assign("last");
  // A record takes 350 bytes and its title starts at byte 37 with a length byte. The literal is
  // split because the f of "first" is a hex digit and would be read as part of the escape.
  EXPECT_EQ(TableBytes(*t).substr(37, 6), std::string("\x05"
                                                      "first"));
  // Record 3000 starts at 2999 * 350 = 1049650, so its title's length byte is at 1049687.
  EXPECT_EQ(TableBytes(*t).substr((BooksFileRecords - 1) * 350 + 37, 5), std::string("\x04"
                                                                                     "last"));
  EXPECT_THROW((*t)[0], std::out_of_range);
  EXPECT_THROW((*t)[BooksFileRecords + 1], std::out_of_range);
}

TEST(BooksFile, SaveWritesTheWholeImageAndLoadGivesItBackByteForByte) {
  TempDir dir;
  auto t = NewTable();
  // The count is set so that the check on the loaded table means something: it is not part of the
  // image, and comes back as 0.
  t->BookCount = 2;
  (*t)[1].Id.Assign("bdc00134-465d-454b-a541-dcd0cec4d86e");
  (*t)[1].Title.Assign(G("义务教育教科书·数学一年级上册"));
  (*t)[1].Title.Assign(G("数学一年级上册"));  // leaves the longer value's tail behind
  (*t)[1].Edition.Assign(G("人教版"));
  (*t)[1].PreviewPath.Assign("https://r.example/preview/");
  (*t)[2].Title.Assign(G("语文"));

  SaveBooks(*t, dir / "books.xl");
  const std::string file = ReadFileBytes(dir / "books.xl");
  // 3000 records of 350 bytes, although only two hold a book.
  ASSERT_EQ(file.size(), 1050000u);
  EXPECT_EQ(file, TableBytes(*t));
  // The shorter title's length byte, its bytes, then the longer one's tail.
  const std::string longTitle = G("义务教育教科书·数学一年级上册");
  // Seven GBK characters take 14 bytes, hence the length 0x0E. The longer title has 15 characters,
  // 30 bytes, so its last 16 still follow the shorter one.
  EXPECT_EQ(file.substr(37, 1 + longTitle.size()), "\x0E" + G("数学一年级上册") + longTitle.substr(14));
  // Only the title of record 2 was set, so the record's first byte, at 350, is still zero.
  EXPECT_EQ(file.substr(350, 1), std::string(1, '\0'));
  EXPECT_EQ(file.substr(350 * 2, 350 * 2998), std::string(350 * 2998, '\0'));

  auto loaded = NewTable();
  LoadBooks(*loaded, dir / "books.xl");
  EXPECT_EQ(TableBytes(*loaded), file);
  EXPECT_EQ(loaded->BookCount, 0) << "the load leaves counting to its caller";

  // Saving the loaded table again shows that leftover bytes behind a short value survive a full
  // round trip too.
  SaveBooks(*loaded, dir / "again.xl");
  EXPECT_EQ(ReadFileBytes(dir / "again.xl"), file);
}

struct SizeCase {
  const char* name;
  std::size_t size;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LoadSizeTest : public ::testing::TestWithParam<SizeCase> {};

// A file of any length loads its own bytes from record 1 on; the rest of the
// table keeps its zero bytes and bytes past the table are never read.
TEST_P(LoadSizeTest, CopiesOnlyTheFilesBytes) {
  TempDir dir;
  std::mt19937 random(7);
  std::string content(GetParam().size, '\0');
  // The fixed seed gives the same bytes in every run. Random bytes also put arbitrary values where
  // length bytes lie, so a load that interpreted or tidied the fields would show up here.
  for (char& c : content) c = static_cast<char>(random() & 0xFF);
  WriteFileBytes(dir / "books.xl", content);

  auto t = NewTable();
  LoadBooks(*t, dir / "books.xl");
  const std::string bytes = TableBytes(*t);
  // For the 1050123-byte file this is 1050000, and the last 123 bytes must have no effect. For the
  // 742-byte file the remaining 1049258 bytes must be zero.
  const std::size_t used = std::min(content.size(), BooksFileSize);
  EXPECT_EQ(bytes.substr(0, used), content.substr(0, used));
  EXPECT_EQ(bytes.substr(used), std::string(BooksFileSize - used, '\0'));
}

// The 742-byte case ends in record 3, after its title's length byte and four bytes of text.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"TwoRecords", 700},
                                           SizeCase{"EndsInsideATitle", 700 + 37 + 5}, SizeCase{"Full", 1050000},
                                           SizeCase{"Longer", 1050123}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BooksFile, TitleCutByTheFileEndKeepsItsLengthAndReadsZeros) {
  TempDir dir;
  auto t = NewTable();
  (*t)[1].Title.Assign("abcdef");
  SaveBooks(*t, dir / "full.xl");
  // These 41 bytes end after the title's length byte, still 6, and "abc".
  WriteFileBytes(dir / "books.xl", ReadFileBytes(dir / "full.xl").substr(0, 37 + 1 + 3));

  auto loaded = NewTable();
  LoadBooks(*loaded, dir / "books.xl");
  // The expected string needs its explicit length of 6, or it would stop at the first zero byte.
  EXPECT_EQ((*loaded)[1].Title.View(), std::string("abc\0\0\0", 6));
}

TEST(BooksFile, MissingFileChangesNothing) {
  TempDir dir;
  auto t = NewTable();
  (*t)[3].Title.Assign("kept");
  // A missing file is no error: the load returns without throwing, and a title set beforehand
  // shows that the table was not cleared either.
  LoadBooks(*t, dir / "books.xl");
  EXPECT_EQ((*t)[3].Title.View(), "kept");
}

TEST(BooksFile, SaveIntoMissingFolderNamesTheFileAndTheReason) {
  TempDir dir;
  auto t = NewTable();
  const auto target = dir / "no-such-folder" / "books.xl";
  try {
    SaveBooks(*t, target);
    FAIL() << "expected an error";
  } catch (const TFileError& e) {
    EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("文件或文件夹不存在"), std::string::npos) << e.what();
  }
}

// The digest that names a books.xl is the standard SHA-256 (FIPS 180-2's
// examples), whoever computes it.
TEST(Sha256, IsTheStandardDigest) {
  // Turns the text into its digest, written as uppercase byte pairs with spaces between them, the
  // form of the expected values below.
  auto hex = [](std::string_view text) {
    const platform::TSha256 digest = platform::Sha256(std::as_bytes(std::span(text.data(), text.size())));
    return Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  };
  EXPECT_EQ(hex(""), "E3 B0 C4 42 98 FC 1C 14 9A FB F4 C8 99 6F B9 24 27 AE 41 E4 64 9B 93 4C A4 95 99 1B 78 52 B8 55");
  EXPECT_EQ(hex("abc"),
            "BA 78 16 BF 8F 01 CF EA 41 41 40 DE 5D AE 22 23 B0 03 61 A3 96 17 7A 9C B4 10 FF 61 F2 00 15 AD");
}

// A table of `count` books "T<n>".
std::unique_ptr<TBookTable> NumberedTable(int count, const std::string& prefix = "T") {
  auto t = NewTable();
  // Growing comes before the loop because indexing past the last record throws. For a count under
  // 3000 it changes nothing, since a table never shrinks.
  t->Grow(count);
  for (int n = 1; n <= count; ++n) {
    (*t)[n].Id.Assign("id-" + std::to_string(n));
    (*t)[n].Title.Assign(prefix + std::to_string(n));
  }
  t->BookCount = count;
  return t;
}

TEST(BookTable, GrowsPastTheRecordsOfBooksXlUpToTheLimitAndCopiesWhole) {
  auto t = NewTable();
  EXPECT_EQ(t->Records(), BooksFileRecords);
  t->Grow(BooksFileRecords + 1);
  EXPECT_EQ(t->Records(), 3001);
  EXPECT_EQ((*t)[3001].Title.View(), "") << "a new record is all zero bytes";
  (*t)[3001].Title.Assign("past");
  t->Grow(10);
  EXPECT_EQ(t->Records(), 3001) << "a table never shrinks";
  EXPECT_THROW((*t)[3002], std::out_of_range);
  // The copy is taken before the title changes, so finding "past" in it later proves that it
  // shares no records with the original.
  const TBookTable copy = *t;
  (*t)[3001].Title.Assign("changed");
  EXPECT_EQ(copy[3001].Title.View(), "past");
  // The limit itself is still allowed; one more record throws.
  t->Grow(BookLimit);
  EXPECT_EQ((*t)[BookLimit].Title.View(), "");
  EXPECT_THROW(t->Grow(BookLimit + 1), std::length_error);
}

// The books past books.xl's 3000 go to a second file: the digest of the
// books.xl it continues, then their records as books.xl has them.
TEST(MoreBooksFile, HoldsTheDigestOfBooksXlAndTheRestOfTheRecords) {
  TempDir dir;
  const auto t = NumberedTable(3600);
  SaveBooks(*t, dir / "books.xl");
  SaveMoreBooks(*t, dir / "books.xl.more");
  const std::string books = ReadFileBytes(dir / "books.xl");
  const std::string more = ReadFileBytes(dir / "books.xl.more");
  ASSERT_EQ(more.size(), 32u + 600u * 350u);
  const platform::TSha256 digest = platform::Sha256(std::as_bytes(std::span(books.data(), books.size())));
  EXPECT_EQ(more.substr(0, 32), std::string(reinterpret_cast<const char*>(digest.data()), 32));
  EXPECT_EQ(more.substr(32, 350), std::string(reinterpret_cast<const char*>(&(*t)[3001]), 350));
  // Record 3600 is the 600th in this file, so it starts after the 32-byte digest and 599 records,
  // at byte 209682.
  EXPECT_EQ(more.substr(32 + 599 * 350), std::string(reinterpret_cast<const char*>(&(*t)[3600]), 350));

  // Exactly 3000 books: the digest alone, which says books.xl is all.
  SaveMoreBooks(*NumberedTable(3000), dir / "none.more");
  EXPECT_EQ(std::filesystem::file_size(dir / "none.more"), 32u);
}

struct MoreCase {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> spoil;  // after a save of 3600 books
  bool loads;
  // Records in the table after both loads: 3000 when nothing was added. That alone doesn't mean
  // failure, as a second file may rightly hold no records.
  int records;
};

void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }

class MoreBooksLoad : public ::testing::TestWithParam<MoreCase> {};

// Only a whole second file of the books.xl the table holds joins it; any
// other leaves the table as books.xl made it.
TEST_P(MoreBooksLoad, JoinsOnlyTheBooksXlItContinues) {
  TempDir dir;
  const auto saved = NumberedTable(3600);
  SaveBooks(*saved, dir / "books.xl");
  SaveMoreBooks(*saved, dir / "books.xl.more");
  GetParam().spoil(dir.path());

  auto t = NewTable();
  // This load has to come first, because the second file's digest is matched against the books.xl
  // that the table holds.
  LoadBooks(*t, dir / "books.xl");
  EXPECT_EQ(LoadMoreBooks(*t, dir / "books.xl.more"), GetParam().loads);
  EXPECT_EQ(t->Records(), GetParam().records);
  EXPECT_EQ(t->BookCount, 0) << "the load leaves counting to its caller";
  if (GetParam().records > BooksFileRecords) {
    EXPECT_EQ((*t)[3001].Title.View(), "T3001");
    EXPECT_EQ((*t)[3600].Title.View(), "T3600");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MoreBooksLoad,
    ::testing::Values(MoreCase{"AsSaved", [](const std::filesystem::path&) {}, true, 3600},
                      MoreCase{"Missing",
                               [](const std::filesystem::path& d) { std::filesystem::remove(d / "books.xl.more"); },
                               false, 3000},
                      MoreCase{"AnotherBooksXls",
                               [](const std::filesystem::path& d) {
                                 std::string books = ReadFileBytes(d / "books.xl");
                                 // Flips one bit of the first title, making "T1" into "U1". The
                                 // second file stays whole, but its digest no longer fits.
                                 books[37 + 1] ^= 1;
                                 WriteFileBytes(d / "books.xl", books);
                               },
                               false, 3000},
                      MoreCase{"CutInsideARecord",
                               [](const std::filesystem::path& d) {
                                 const std::string more = ReadFileBytes(d / "books.xl.more");
                                 // Leaves 599 whole records and 250 bytes of the last. The whole
                                 // ones must not join either: the file counts entirely or not at
                                 // all.
                                 WriteFileBytes(d / "books.xl.more", more.substr(0, more.size() - 100));
                               },
                               false, 3000},
                      MoreCase{"ShorterThanADigest",
                               [](const std::filesystem::path& d) { WriteFileBytes(d / "books.xl.more", "short"); },
                               false, 3000},
                      MoreCase{"TheDigestAlone",
                               [](const std::filesystem::path& d) {
                                 WriteFileBytes(d / "books.xl.more", ReadFileBytes(d / "books.xl.more").substr(0, 32));
                               },
                               true, 3000}),
    [](const auto& p) { return std::string(p.param.name); });

// The reasons a person can act on read in Chinese; the rarest keep the C
// library's words rather than none.
TEST(FileError, TheSystemsReasonInTheUsersWords) {
  struct Case {
    int error;
    std::string reason;
  };
  // EDOM stands for the errors without a Chinese wording and must give the C library's own text.
  for (const Case& c :
       {Case{EROFS, "文件系统只读"}, Case{ENOSPC, "磁盘空间不足"}, Case{EACCES, "没有权限"},
        Case{EFBIG, "文件超出允许的大小"}, Case{ENOTDIR, "路径中有一项不是文件夹"}, Case{EDOM, std::strerror(EDOM)}})
    EXPECT_EQ(SystemReason(c.error), c.reason) << c.error;
  EXPECT_STREQ(TFileError(TFileError::Action::CreateFolder, u8"/media/u/书", EROFS).what(),
               "无法创建文件夹 \"/media/u/书\"。文件系统只读");
}

// A write that fails part way (a full disk) must leave the last good file
// in place rather than a catalogue cut short. (A file-size limit is
// Linux's; the Windows tests hold the old file open instead.)
#ifndef _WIN32
TEST(BooksFile, FailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string old(1050000, 'o');
  WriteFileBytes(dir / "books.xl", old);

  auto t = NewTable();
  (*t)[1].Title.Assign("new");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that the save can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // one again. 100000 bytes is well below the image's 1050000, so the write fails part way.
  small.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(SaveBooks(*t, dir / "books.xl"), TFileError);
  // The limit holds for the whole process, so it is lifted before anything else writes. The check
  // above is an EXPECT, which carries on after a failure, so this line is still reached.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(ReadFileBytes(dir / "books.xl"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

#endif

}  // namespace
