// The files layer as Windows has it, under wine: names in Chinese and the
// characters Windows forbids, locks that also keep other handles out, a
// rename over a name, attributes kept in a file beside their file, and the
// system's errors in the user's words.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/BookTable.h"
#include "catalogue/Download.h"
#include "download/Leftovers.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "files/FileNames.h"
#include "platform/FileAttributes.h"
#include "platform/Files.h"
#include "support/Gbk.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::TFile;
using platform::TOpen;

std::vector<std::wstring> NamesIn(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

DWORD AttributesOf(const fs::path& file) { return GetFileAttributesW(file.c_str()); }

struct NameCase {
  const char* name;
  std::string utf8;
  std::wstring onWindows;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PathOfName : public ::testing::TestWithParam<NameCase> {};

// A name the program built goes to the system as UTF-16 whatever the code
// page; what Windows forbids in names, and Linux allows, becomes "_".
TEST_P(PathOfName, IsTheNameInUtf16) {
  EXPECT_EQ(platform::PathOfName(GetParam().utf8).wstring(), GetParam().onWindows);
}

INSTANTIATE_TEST_SUITE_P(Names, PathOfName,
                         ::testing::Values(NameCase{"Chinese", "数学七年级上册_人教版.pdf",
                                                    L"数学七年级上册_人教版.pdf"},
                                           NameCase{"BeyondTheBasicPlane", "\xF0\xA0\x80\x80.pdf", L"\xD840\xDC00.pdf"},
                                           NameCase{"ForbiddenOnWindows", "a\"b*c<d>e|f?g.pdf", L"a_b_c_d_e_f_g.pdf"},
                                           NameCase{"FullWidthFormsStay", "什么？＊.pdf", L"什么？＊.pdf"},
                                           NameCase{"NoUtf8", "\xE9\xFF.pdf", L"\xFFFD\xFFFD.pdf"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A book's name, from the catalogue's GBK, is the same on the disk as in a
// listing of the folder, and reads back as the UTF-8 it was built from.
TEST(BookFiles, KeepTheirChineseNamesOnTheDisk) {
  TempDir dir;
  const std::string name = BookFileName(G("语文一年级下册?"), G("人教版"));
  EXPECT_EQ(name, "语文一年级下册__人教版.pdf") << "the names compared with a folder's are the disk's";
  const fs::path book = dir.path() / platform::PathOfName(name);
  TAtomicFile file(book);
  file.Write("%PDF-", 5);
  file.Commit();
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::wstring>{L"语文一年级下册__人教版.pdf"});
  EXPECT_EQ(book.filename().string(), "语文一年级下册__人教版.pdf");
  EXPECT_EQ(ReadFileBytes(book), "%PDF-");
}

// A lock keeps every other handle from taking it, in this process too,
// until its file closes. (That Windows also keeps the others from reading
// and writing the bytes, wine does not show.)
TEST(FileLock, KeepsEveryOtherHandleOutUntilItsFileCloses) {
  TempDir dir;
  const fs::path path = dir / "book.pdf.part";
  TFile holder = TFile::Open(path, TOpen::AppendNew);
  ASSERT_TRUE(holder.IsOpen());
  ASSERT_TRUE(holder.Write("12345", 5));
  ASSERT_TRUE(holder.TryLock());

  TFile other = TFile::Open(path, TOpen::AppendExisting);
  ASSERT_TRUE(other.IsOpen()) << "opening is allowed";
  EXPECT_FALSE(other.TryLock());
  EXPECT_EQ(errno, EBUSY);
  char bytes[5];
  EXPECT_EQ(holder.ReadAt(0, bytes, sizeof bytes), 5u) << "the holder reads on";

  holder.Close();
  EXPECT_TRUE(other.TryLock());
}

// An open file the program holds is renamed over another name, as a
// partial file becomes its book; the name then names it, the old one
// nothing.
TEST(RenameOver, MovesAnOpenFileOverTheTarget) {
  TempDir dir;
  TFile partial = TFile::Open(dir / "a.part", TOpen::AppendNew);
  ASSERT_TRUE(partial.Write("new", 3));
  ASSERT_TRUE(partial.TryLock());
  WriteFileBytes(dir / "a.pdf", "old");

  ASSERT_TRUE(partial.RenameOver(dir / "a.pdf"));
  EXPECT_EQ(partial.Path(), dir / "a.pdf");
  EXPECT_TRUE(partial.IsNamed(dir / "a.pdf"));
  EXPECT_FALSE(partial.IsNamed(dir / "a.part"));
  partial.Close();
  EXPECT_EQ(ReadFileBytes(dir / "a.pdf"), "new");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::wstring>{L"a.pdf"});
}

// A folder's files come from one read, by their names in UTF-8; folders
// and the names not wanted are left out.
TEST(ForEachFileIn, GivesTheWantedFilesByTheirUtf8Names) {
  TempDir dir;
  WriteFileBytes(dir.path() / u8"数学_人教版.pdf", "a");
  WriteFileBytes(dir / "notes.txt", "b");
  fs::create_directories(dir.path() / u8"语文_人教版.pdf");
  std::vector<std::string> seen;
  platform::ForEachFileIn(
      dir.path(), [](const std::string& name) { return name != "notes.txt"; },
      [&](const std::string& name) { seen.push_back(name); });
  EXPECT_EQ(seen, std::vector<std::string>{"数学_人教版.pdf"});
  platform::ForEachFileIn(
      dir / "none", [](const std::string&) { return true; }, [&](const std::string& name) { seen.push_back(name); });
  EXPECT_EQ(seen.size(), 1u);
}

// A PDF viewer that holds the old books.xl without letting others delete
// it keeps the new one out: the save fails with the reason, the old file
// stays whole and no temporary file is left.
TEST(BooksFile, FailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string old(1050000, 'o');
  WriteFileBytes(dir / "books.xl", old);
  const HANDLE viewer = CreateFileW((dir / "books.xl").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  auto books = std::make_unique<TBookTable>();
  (*books)[1].Title.Assign("new");
  try {
    SaveBooks(*books, dir / "books.xl");
    ADD_FAILURE() << "the save went through";
  } catch (const TFileError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("无法创建文件 \"" + (dir / "books.xl").string() + "\"。")) << message;
  }
  CloseHandle(viewer);
  EXPECT_EQ(ReadFileBytes(dir / "books.xl"), old);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::wstring>{L"books.xl"});
}

// Where the system's error is one a user can act on, the message says it
// in Chinese, as on Linux.
TEST(FileError, GivesTheSystemsReasonInChinese) {
  TempDir dir;
  const fs::path missing = dir / "no-folder" / "books.xl";
  try {
    TAtomicFile file(missing);
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const TFileError& error) {
    EXPECT_STREQ(error.what(), ("无法创建文件 \"" + missing.string() + "\"。文件或文件夹不存在").c_str());
  }
  EXPECT_FALSE(TFile::Open(dir / "none", TOpen::Read).IsOpen());
  EXPECT_EQ(errno, ENOENT);
  WriteFileBytes(dir / "taken", "");
  EXPECT_FALSE(TFile::Open(dir / "taken", TOpen::AppendNew).IsOpen());
  EXPECT_EQ(errno, EEXIST);
}

// The attributes of a file the program works on lie in a hidden file beside
// it, which follows the file's rename and goes with its removal.
TEST(FileAttributes, LieBesideTheFileAndFollowItsRenameAndRemoval) {
  TempDir dir;
  TFile file = TFile::Open(dir.path() / u8"书.pdf.part", TOpen::AppendNew);
  const fs::path beside = dir.path() / u8"书.pdf.part.chengye-attributes";
  EXPECT_EQ(platform::AttributeState(file, "origin"), platform::TAttributeState::Absent);
  ASSERT_TRUE(platform::SetFileAttribute(file, "origin", "https://localhost/书.pdf"));
  ASSERT_TRUE(platform::SetFileAttribute(file, "validator", "\"v1\""));
  ASSERT_TRUE(platform::SetFileAttribute(file, "origin", "https://localhost/b.pdf"));
  EXPECT_FALSE(platform::SetFileAttribute(file, "validator", "two\nlines"));
  EXPECT_EQ(platform::FileAttribute(file, "origin"), "https://localhost/b.pdf");
  EXPECT_EQ(platform::FileAttribute(file.Path(), "validator"), "\"v1\"");
  EXPECT_EQ(platform::AttributeState(file, "validator"), platform::TAttributeState::Present);
  EXPECT_NE(AttributesOf(beside) & FILE_ATTRIBUTE_HIDDEN, 0u);

  platform::RemoveFileAttribute(file, "validator");
  EXPECT_EQ(platform::FileAttribute(file, "validator"), "");
  EXPECT_EQ(platform::FileAttribute(file, "origin"), "https://localhost/b.pdf");

  // Over a file whose own attributes go with it.
  WriteFileBytes(dir.path() / u8"书.pdf", "old");
  TFile old = TFile::Open(dir.path() / u8"书.pdf", TOpen::AppendExisting);
  ASSERT_TRUE(platform::SetFileAttribute(old, "length", "3"));
  old.Close();
  ASSERT_TRUE(file.RenameOver(dir.path() / u8"书.pdf"));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::wstring>{L"书.pdf", L"书.pdf.chengye-attributes"}));
  EXPECT_EQ(platform::FileAttribute(file, "origin"), "https://localhost/b.pdf");
  EXPECT_EQ(platform::FileAttribute(file, "length"), "");

  // Never over a file, and then nowhere.
  TFile other = TFile::Open(dir / "b.part", TOpen::AppendNew);
  ASSERT_TRUE(platform::SetFileAttribute(other, "origin", "x"));
  EXPECT_FALSE(platform::RenameNew(dir / "b.part", dir.path() / u8"书.pdf"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(platform::FileAttribute(dir.path() / u8"书.pdf", "origin"), "https://localhost/b.pdf");
  platform::RemoveFileAttribute(other, "origin");
  EXPECT_FALSE(fs::exists(dir / "b.part.chengye-attributes")) << "without attributes, no file beside";
  ASSERT_TRUE(platform::SetFileAttribute(other, "origin", "x"));
  other.Close();
  ASSERT_TRUE(platform::RenameNew(dir / "b.part", dir / "b.pdf"));
  EXPECT_EQ(platform::FileAttribute(dir / "b.pdf", "origin"), "x");
  ASSERT_TRUE(platform::RemoveFile(dir / "b.pdf"));
  file.Close();
  ASSERT_TRUE(platform::RemoveFile(dir.path() / u8"书.pdf"));
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::wstring>{});
}

// Attributes left beside a name by a file removed behind the program's
// back (in Explorer) are none of a new file's of that name.
TEST(FileAttributes, AFileMadeHereHasNoneLeftBesideItsName) {
  TempDir dir;
  for (const TOpen how : {TOpen::AppendNew, TOpen::AppendAlways}) {
    WriteFileBytes(dir / "a.part.chengye-attributes", "user.chengye-textbooks.length=9\nend\n");
    TFile file = TFile::Open(dir / "a.part", how);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(platform::AttributeState(file, "user.chengye-textbooks.length"), platform::TAttributeState::Absent);
    file.Close();
    ASSERT_TRUE(platform::RemoveFile(dir / "a.part"));
  }
  TTemporaryFile temporary = OpenTemporaryFor(dir / "b.pdf");
  EXPECT_EQ(platform::FileAttribute(temporary.File, "user.chengye-textbooks.working-file"), "chengye-textbooks");
}

// A crash while the attributes were written leaves a file without its last
// line: it holds none of them, so nothing is continued from half a value.
TEST(FileAttributes, AFileCutShortHoldsNone) {
  TempDir dir;
  TFile file = TFile::Open(dir / "a.part", TOpen::AppendNew);
  ASSERT_TRUE(platform::SetFileAttribute(file, "origin", "https://localhost/a.pdf"));
  const fs::path beside = dir / "a.part.chengye-attributes";
  const std::string whole = ReadFileBytes(beside);
  SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_NORMAL);
  WriteFileBytes(beside, whole.substr(0, whole.size() - 2));
  EXPECT_EQ(platform::FileAttribute(file, "origin"), "");
  EXPECT_EQ(platform::AttributeState(file, "origin"), platform::TAttributeState::Absent);
}

// What a killed program left goes at the next start, with its attributes;
// the save of a running one, the partial files later downloads continue,
// and a temporary without the program's mark beside it, stay.
TEST(Leftovers, AbandonedTemporariesGoAndTheRunningSaveStays) {
  TempDir dir;
  const fs::path books = dir / "assets";
  fs::create_directories(books);
  TAtomicFile running(dir / "books.xl");
  running.Write("y", 1);
  // What a killed download leaves: its temporary file, no longer locked.
  TTemporaryFile killed = OpenTemporaryFor(books / u8"数学_人教版.pdf");
  EXPECT_TRUE(killed.Marked);
  killed.File.Close();
  WriteFileBytes(books / u8"数学_人教版.pdf.part", "kept for later");
  WriteFileBytes(books / u8".数学_人教版.pdf.chengye-Ab12Cd", "not marked");
  ASSERT_EQ(NamesIn(books).size(), 4u);

  download::RemoveAbandonedFiles(dir.path(), books);

  EXPECT_EQ(NamesIn(books), (std::vector<std::wstring>{L".数学_人教版.pdf.chengye-Ab12Cd", L"数学_人教版.pdf.part"}));
  const std::vector<std::wstring> left = NamesIn(dir.path());
  ASSERT_EQ(left.size(), 3u);
  EXPECT_TRUE(left[0].starts_with(L".books.xl.chengye-")) << "the running save stays";
  EXPECT_EQ(left[1], left[0] + L".chengye-attributes");
  EXPECT_EQ(left[2], L"assets");
}

}  // namespace
