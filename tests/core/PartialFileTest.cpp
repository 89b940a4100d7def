// The files a download works on and leaves: its partial file against other
// processes and other programs' files, a file system without extended
// attributes, and a book's file found again under a former name.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "catalogue/BookNames.h"
#include "download/BookDownload.h"
#include "download/BookFile.h"
#include "download/Leftovers.h"
#include "download/PartialFile.h"
#include "files/FileNames.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "support/TempDir.h"
#include "text/CodePage.h"

namespace {

using download::TDownloadEnd;
using download::TPartialFile;

const std::string kUrl = "https://r.test/edu_product/esp/assets_document/b.pkg/pdf.pdf";

std::set<std::string> NamesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void SetOrigin(const std::filesystem::path& file, const std::string& url) {
  ASSERT_EQ(::setxattr(file.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0), 0);
}

// Another download (the window's, the companion's) finishes the book and
// renames its partial file into the book's place between this one's open
// and its lock: what this one then holds is the finished book, which it
// must never write.
TEST(PartialFile, ABookFinishedBetweenTheOpenAndTheLockIsNeverWrittenAgain) {
  TempDir dir;
  const auto book = dir / "b.pdf";
  const auto partial = TPartialFile::PartialPathOf(book);
  {
    auto other = TPartialFile::OpenFor(book);
    ASSERT_TRUE(other->Resumable());
    other->StartOver(kUrl, "\"v1\"", 60000);
    const std::string bytes = Pdf(60000);
    other->Append(bytes.data(), bytes.size());
  }
  const std::string finished = ReadFileBytes(partial);

  bool finishing = true;
  auto file = TPartialFile::OpenFor(book, [&] {
    if (std::exchange(finishing, false)) std::filesystem::rename(partial, book);
  });
  EXPECT_EQ(file->Path(), partial);
  EXPECT_TRUE(file->Resumable());
  EXPECT_EQ(file->Size(), 0u) << "a partial file of its own, not the book";
  file->StartOver(kUrl, "\"v1\"", 60000);
  file->Append("%PDF-", 5);
  file.reset();

  EXPECT_TRUE(ReadFileBytes(book) == finished);
}

// A second download that finds the partial file this one has just made,
// before this one could lock and mark it, holds the lock when this one
// asks: this one fetches through a private file, and the file it made goes
// with it rather than stand unmarked, where no later download could take
// it up.
TEST(PartialFile, AFileMadeButLockedByAnotherFirstIsNotLeftBehind) {
  TempDir dir;
  const auto book = dir / "b.pdf";
  const auto partial = TPartialFile::PartialPathOf(book);
  platform::TFile other;
  auto file = TPartialFile::OpenFor(book, [&] {
    other = platform::TFile::Open(partial, platform::TOpen::AppendExisting);
    ASSERT_TRUE(other.IsOpen());
    ASSERT_TRUE(other.TryLock());
  });
  EXPECT_FALSE(file->Resumable());
  EXPECT_NE(file->Path(), partial);
  other = platform::TFile();
  file.reset();
  EXPECT_FALSE(std::filesystem::exists(partial)) << "no unmarked partial file stays";

  const auto next = TPartialFile::OpenFor(book);
  EXPECT_TRUE(next->Resumable()) << "the next download of the book can be continued";
  EXPECT_EQ(next->Path(), partial);
}

// A file named like a partial file that the program did not make (another
// program's download of the same name) is neither continued, nor emptied,
// nor removed: the book comes through a private file beside it.
TEST(PartialFile, APartFileTheProgramDidNotMakeIsNeverTouched) {
  TempDir dir;
  const auto book = dir / "b.pdf";
  WriteFileBytes(TPartialFile::PartialPathOf(book), "another program's bytes");
  BookServer server(dir / "ca.pem");
  net::TFetchSettings settings;
  settings.ExtraCaBundle = dir / "ca.pem";

  const auto outcome = download::DownloadBook({{server.Url("assets_document")}, book}, settings, {}, {}, {});

  EXPECT_EQ(outcome.End, TDownloadEnd::Done);
  EXPECT_TRUE(ReadFileBytes(book) == server.Book());
  EXPECT_EQ(ReadFileBytes(TPartialFile::PartialPathOf(book)), "another program's bytes");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"b.pdf", "b.pdf.part", "ca.pem"}));
}

// A finished book records where it came from, under the name file managers
// show; nothing of the program's own bookkeeping stays on it.
TEST(PartialFile, AFinishedBookRecordsItsAddressAndNothingElse) {
  TempDir dir;
  const auto book = dir / "b.pdf";
  BookServer server(dir / "ca.pem");
  server.Script("assets_document", {Reply::Status404});
  net::TFetchSettings settings;
  settings.ExtraCaBundle = dir / "ca.pem";
  const download::TBookSource source{{server.Url("assets_document"), server.Url("assets")}, book};
  ASSERT_EQ(download::DownloadBook(source, settings, {}, {}, {}).End, TDownloadEnd::Done);

  char names[1024];
  const ssize_t length = ::listxattr(book.c_str(), names, sizeof names);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(names, static_cast<std::size_t>(length)), std::string("user.xdg.origin.url\0", 20));
  char origin[512];
  const ssize_t n = ::getxattr(book.c_str(), "user.xdg.origin.url", origin, sizeof origin);
  EXPECT_EQ(std::string(origin, n > 0 ? static_cast<std::size_t>(n) : 0), server.Url("assets"));
}

// A book's file under a name it had in an earlier catalogue is the book's
// only when it records the book's address (on whatever host, under either
// address) and is a whole book; it is then renamed, and nothing else is
// ever renamed, opened or removed.
TEST(BookFile, AFormerNameIsTakenOverOnlyOnTheProofOfItsAddress) {
  TempDir dir;
  const auto table = BooksTable({{"书", "版", "0f1e2d3c-4"}, {"书", "版", "9a8b7c6d"}});
  const TBookNames names(*table);
  ASSERT_EQ(names.NameOf(1), "书_版[0f1e2d3c].pdf");
  const auto book = dir / names.NameOf(1);
  const std::string pdf = Pdf(20000);
  struct Case {
    const char* origin;  // null: none recorded
    bool taken;
  };
  for (const Case c :
       {Case{nullptr, false}, Case{"https://r.test/edu_product/esp/assets_document/c.pkg/pdf.pdf", false},
        Case{"https://r.test/edu_product/esp/assets/0f1e2d3c-4.pkg/pdf.pdf", true},
        Case{"https://moved.test:8443/esp/assets_document/0f1e2d3c-4.pkg/pdf.pdf", true}}) {
    SCOPED_TRACE(c.origin ? c.origin : "no origin");
    std::filesystem::remove(book);
    WriteFileBytes(dir / "书_版.pdf", pdf);
    if (c.origin) SetOrigin(dir / "书_版.pdf", c.origin);

    EXPECT_EQ(download::SettleBookFile(names, 1, dir.path()),
              c.taken ? download::TBookFileState::Adopted : download::TBookFileState::ToFetch);

    EXPECT_EQ(std::filesystem::exists(book), c.taken);
    EXPECT_EQ(std::filesystem::exists(dir / "书_版.pdf"), !c.taken);
    EXPECT_TRUE(ReadFileBytes(c.taken ? book : dir / "书_版.pdf") == pdf);
  }
}

// A folder on a file system that keeps no extended attributes (ramfs, as a
// FAT stick), mounted for the test; mounting needs root.
class FolderWithoutAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    if (::mount("none", folder_.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "mounting ramfs needs root";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "stick";
  bool mounted_ = false;
};

// Nothing there could be continued: a download that does not finish keeps
// nothing, and says so, rather than leaving a partial file no try takes up.
TEST_F(FolderWithoutAttributes, ADownloadThatDoesNotFinishKeepsNothingAndSaysSo) {
  BookServer server(dir_ / "ca.pem");
  server.Script("assets_document", {Reply::CutHalfway});
  net::TFetchSettings settings;
  settings.ExtraCaBundle = dir_ / "ca.pem";
  download::TRetryPolicy once;
  once.Delays.clear();
  WriteFileBytes(folder_ / "b.pdf.part", "another program's bytes");

  const auto outcome =
      download::DownloadBook({{server.Url("assets_document")}, folder_ / "b.pdf"}, settings, once, {}, {});

  EXPECT_EQ(outcome.End, TDownloadEnd::Failed);
  EXPECT_EQ(outcome.Kept, 0u);
  EXPECT_EQ(outcome.Dropped, 50000u);
  EXPECT_EQ(NamesIn(folder_), std::set<std::string>{"b.pdf.part"});
  EXPECT_EQ(ReadFileBytes(folder_ / "b.pdf.part"), "another program's bytes");
}

// Without attributes the clean-up goes by the program's mark in the name:
// another program's temporary stays.
TEST_F(FolderWithoutAttributes, TheCleanUpGoesByTheMarkInTheName) {
  TTemporaryFile abandoned = OpenTemporaryFor(folder_ / "b.pdf");
  EXPECT_FALSE(abandoned.Marked);
  abandoned.File.Close();
  WriteFileBytes(folder_ / ".b.pdf.Xy12Zq", "rsync's");

  download::RemoveAbandonedFiles(dir_.path(), folder_);

  EXPECT_EQ(NamesIn(folder_), std::set<std::string>{".b.pdf.Xy12Zq"});
}

// A small disk (tmpfs, mounted for the test; mounting needs root), where a
// book of known length sets its room aside before its bytes come.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    if (::mount("none", folder_.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "mounting tmpfs needs root";
    mounted_ = true;
    settings_.ExtraCaBundle = dir_ / "ca.pem";
    once_.Delays.clear();
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  download::TDownloadOutcome Download() {
    return download::DownloadBook({{server_.Url("assets_document")}, folder_ / "b.pdf"}, settings_, once_, {}, {});
  }
  // The room the file takes on the disk, set aside or written.
  std::uint64_t Taken(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "disk";
  bool mounted_ = false;
  BookServer server_{dir_ / "ca.pem"};
  net::TFetchSettings settings_;
  download::TRetryPolicy once_;
};

// A book larger than the room left fails before its first byte, saying how
// much is missing, and leaves nothing behind.
TEST_F(SmallDisk, ABookThatCannotFitFailsAtOnceSayingWhatIsMissing) {
  server_.Reset(Pdf(2u << 20));
  const auto outcome = Download();
  EXPECT_EQ(outcome.End, TDownloadEnd::Failed);
  EXPECT_EQ(outcome.Reason, gbk::Literal("磁盘空间不足：还需 1.0 MB"));
  EXPECT_EQ(outcome.Kept, 0u);
  EXPECT_EQ(NamesIn(folder_), std::set<std::string>{});
  EXPECT_EQ(server_.Requests().size(), 1u) << "the alternate address would find no more room";
}

// A book cut short keeps its bytes for later, and only the room they take:
// what was set aside for the rest is given back. Resumed when the disk has
// too little room for the rest, it keeps them untouched; with room, it
// fetches only the rest.
TEST_F(SmallDisk, AStoppedBookKeepsOnlyTheRoomItsBytesTake) {
  server_.Reset(Pdf(600000));
  server_.Script("assets_document", {Reply::CutHalfway, Reply::Range});
  const auto cut = Download();
  ASSERT_EQ(cut.End, TDownloadEnd::Failed);
  ASSERT_EQ(cut.Kept, 300000u);
  const auto part = folder_ / "b.pdf.part";
  EXPECT_LE(Taken(part), 300000u + 4096u) << "room set aside beyond its bytes";

  WriteFileBytes(folder_ / "filler", std::string(1048576 - 300000 - 8192 - 200000, 'x'));
  const auto full = Download();
  EXPECT_EQ(full.End, TDownloadEnd::Failed);
  EXPECT_EQ(full.Reason.rfind(gbk::Literal("磁盘空间不足：还需 0."), 0), 0u) << gbk::ToUtf8(full.Reason);
  EXPECT_EQ(full.Kept, 300000u);
  EXPECT_TRUE(ReadFileBytes(part) == server_.Book().substr(0, 300000));
  EXPECT_LE(Taken(part), 300000u + 4096u);

  std::filesystem::remove(folder_ / "filler");
  const auto rest = Download();
  EXPECT_EQ(rest.End, TDownloadEnd::Done);
  EXPECT_EQ(rest.Fetched, 300000u);
  EXPECT_TRUE(ReadFileBytes(folder_ / "b.pdf") == server_.Book());
}

}  // namespace
