// A download's files on Windows, where their attributes lie beside them:
// the partial file against another download and another program's file, a
// finished book's record of its address, and a book's file found again
// under a former name.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/BookNames.h"
#include "download/BookFile.h"
#include "download/BooksPresent.h"
#include "download/PartialFile.h"
#include "files/FileAttributes.h"
#include "support/BooksFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using download::TPartialFile;

const std::string kBookUrl = "https://localhost/edu_product/esp/assets_document/b.pkg/pdf.pdf";

std::vector<std::wstring> FilesIn(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// Another download finishes the book, renaming its partial file into the
// book's place, between this one's open and its lock: this one then starts
// a partial file of its own, without the finished one's attributes, and
// never writes the book.
TEST(WindowsPartialFile, ABookFinishedBetweenTheOpenAndTheLockIsNeverWrittenAgain) {
  TempDir dir;
  const fs::path book = dir.path() / u8"数学_人教版.pdf";
  const fs::path partial = TPartialFile::PartialPathOf(book);
  {
    auto other = TPartialFile::OpenFor(book);
    ASSERT_TRUE(other->Resumable());
    other->StartOver(kBookUrl, "\"v1\"", 10);
    other->Append("%PDF-1234\n", 10);
  }

  bool finishing = true;
  auto file = TPartialFile::OpenFor(book, [&] {
    if (std::exchange(finishing, false)) {
      ASSERT_TRUE(platform::RenameOver(partial, book));
    }
  });
  EXPECT_EQ(file->Path(), partial);
  EXPECT_TRUE(file->Resumable());
  EXPECT_EQ(file->Size(), 0u) << "a partial file of its own, not the book";
  EXPECT_EQ(file->Length(), std::nullopt) << "none of the finished one's attributes";
  EXPECT_EQ(file->ResumeFrom(kBookUrl), std::nullopt);
  file->StartOver(kBookUrl, "\"v2\"", 5);
  file->Append("%PDF-", 5);
  file.reset();

  EXPECT_EQ(ReadFileBytes(book), "%PDF-1234\n");
}

// A file named like a partial file that the program did not make is
// neither continued, nor emptied, nor removed: a private file takes its
// place and goes, with its attributes, when the download ends.
TEST(WindowsPartialFile, APartFileTheProgramDidNotMakeIsNeverTouched) {
  TempDir dir;
  const fs::path book = dir / "b.pdf";
  WriteFileBytes(TPartialFile::PartialPathOf(book), "another program's bytes");

  auto file = TPartialFile::OpenFor(book);
  EXPECT_FALSE(file->Resumable());
  EXPECT_NE(file->Path(), TPartialFile::PartialPathOf(book));
  file->StartOver(kBookUrl, "\"v1\"", 5);
  file->Append("%PDF-", 5);
  file.reset();

  EXPECT_EQ(ReadFileBytes(TPartialFile::PartialPathOf(book)), "another program's bytes");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::wstring>{L"b.pdf.part"});
}

// A finished book records where it came from beside it; nothing of the
// program's own bookkeeping stays.
TEST(WindowsPartialFile, AFinishedBookRecordsItsAddressAndNothingElse) {
  TempDir dir;
  const fs::path book = dir.path() / u8"数学_人教版.pdf";
  auto file = TPartialFile::OpenFor(book);
  ASSERT_TRUE(file->Resumable());
  file->StartOver(kBookUrl, "\"v1\"", 5);
  file->Append("%PDF-", 5);
  file->CommitTo(book, kBookUrl);
  file.reset();

  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::wstring>{L"数学_人教版.pdf", L"数学_人教版.pdf.chengye-attributes"}));
  EXPECT_EQ(ReadFileBytes(dir.path() / u8"数学_人教版.pdf.chengye-attributes"),
            std::string(OriginAttribute) + "=" + kBookUrl + "\nend\n");
}

// A book's file under a former name is taken over only on the proof of its
// address and when whole, and keeps that proof under its new name.
TEST(WindowsBookFile, AFormerNameIsTakenOverOnlyOnTheProofOfItsAddress) {
  TempDir dir;
  const auto table = BooksTable({{"书", "版", "b"}, {"书", "版", "0f1e2d3c-x"}});
  const TBookNames names(*table);
  const fs::path book = dir.path() / u8"书_版[b].pdf";
  const fs::path former = dir.path() / u8"书_版.pdf";
  const std::string pdf = "%PDF-1.4\n" + std::string(20000, 'x') + "\n%%EOF\n";
  WriteFileBytes(former, pdf);
  EXPECT_EQ(download::SettleBookFile(names, 1, dir.path()), download::TBookFileState::ToFetch) << "no address";
  {
    const platform::TFile file = platform::TFile::Open(former, platform::TOpen::AppendExisting);
    ASSERT_TRUE(platform::SetFileAttribute(file, OriginAttribute, "https://localhost/another.pdf"));
  }
  EXPECT_EQ(download::SettleBookFile(names, 1, dir.path()), download::TBookFileState::ToFetch) << "another address";
  {
    const platform::TFile file = platform::TFile::Open(former, platform::TOpen::AppendExisting);
    ASSERT_TRUE(platform::SetFileAttribute(file, OriginAttribute, kBookUrl));
  }

  EXPECT_EQ(download::SettleBookFile(names, 1, dir.path()), download::TBookFileState::Adopted);
  EXPECT_TRUE(ReadFileBytes(book) == pdf);
  EXPECT_EQ(platform::FileAttribute(book, OriginAttribute), kBookUrl);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::wstring>{L"书_版[b].pdf", L"书_版[b].pdf.chengye-attributes"}));
}

// A book's own name holding another book's file (it records that book's
// address): moved, with its address, to that book's name; this book is then
// fetched.
TEST(WindowsBookFile, AnotherBooksFileUnderTheBooksNameMovesAside) {
  TempDir dir;
  const auto table = BooksTable({{"书", "版", "b"}});
  const TBookNames names(*table);
  const fs::path plain = dir.path() / u8"书_版.pdf";
  WriteFileBytes(plain, "another book");
  const std::string another = "https://localhost/edu_product/esp/assets_document/a1b2c3d4e5.pkg/pdf.pdf";
  {
    const platform::TFile file = platform::TFile::Open(plain, platform::TOpen::AppendExisting);
    ASSERT_TRUE(platform::SetFileAttribute(file, OriginAttribute, another));
  }
  EXPECT_EQ(download::BooksInFolder(names, dir.path()), std::vector<int>{});
  EXPECT_EQ(download::SettleBookFile(names, 1, dir.path()), download::TBookFileState::MovedAside);
  const fs::path aside = dir.path() / u8"书_版[a1b2c3d4].pdf";
  EXPECT_EQ(ReadFileBytes(aside), "another book");
  EXPECT_EQ(platform::FileAttribute(aside, OriginAttribute), another);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::wstring>{L"书_版[a1b2c3d4].pdf", L"书_版[a1b2c3d4].pdf.chengye-attributes"}));
}

}  // namespace
