#pragma once
// The whole catalogue: a table of book records, and its cache files.
// books.xl is the byte image of the first BooksFileRecords records, as it
// has always been; a catalogue with more books keeps the rest in a second
// file beside it (SaveMoreBooks), in the same record format.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/Digest.h"
#include "text/ShortString.h"

struct TBookInfo {
  TShortString<36> Id;
  TShortString<80> Title;
  TShortString<50> Edition;
  TShortString<180> PreviewPath;
};

// The file format is this record's bytes: no padding, fixed offsets.
static_assert(sizeof(TBookInfo) == 350);
static_assert(alignof(TBookInfo) == 1);
static_assert(offsetof(TBookInfo, Id) == 0);
static_assert(offsetof(TBookInfo, Title) == 37);
static_assert(offsetof(TBookInfo, Edition) == 118);
static_assert(offsetof(TBookInfo, PreviewPath) == 169);

// The records books.xl holds, whatever the table's count: every copy of the
// program reads them, and a window starts with as many empty rows.
inline constexpr int BooksFileRecords = 3000;
inline constexpr std::size_t BooksFileSize = BooksFileRecords * sizeof(TBookInfo);  // 1,050,000
// The most books a table takes, against a catalogue without end: far more
// than any service publishes, and 35 MB of records.
inline constexpr int BookLimit = 100000;

class TBookTable {
 public:
  // BooksFileRecords records, all zero bytes.
  TBookTable();
  TBookTable(const TBookTable& other);
  TBookTable& operator=(const TBookTable& other);
  TBookTable(TBookTable&&) noexcept = default;
  TBookTable& operator=(TBookTable&&) noexcept = default;
  ~TBookTable() = default;

  // Records are numbered 1 to Records(); any other index throws
  // std::out_of_range.
  TBookInfo& operator[](int index);
  const TBookInfo& operator[](int index) const;

  // How many records the table holds: BooksFileRecords, or more once it
  // has grown.
  int Records() const { return records_; }
  // Makes room for records 1 to `count`, each new one all zero bytes; a
  // table never shrinks. Throws std::length_error beyond BookLimit.
  void Grow(int count);

  // The image books.xl holds: records 1 to BooksFileRecords.
  std::span<std::byte, BooksFileSize> BooksFileImage();
  std::span<const std::byte, BooksFileSize> BooksFileImage() const;

  // Records 1 to BookCount are in use. Only a load changes it.
  std::int32_t BookCount = 0;

 private:
  // Records in blocks as large as books.xl's, which are never moved: a
  // growing table copies nothing, and the first block is the file's image.
  using TBlock = std::array<TBookInfo, BooksFileRecords>;
  static_assert(sizeof(TBlock) == BooksFileSize);

  // The records `first` to the end of its block, at most `count` of them.
  std::span<const TBookInfo> Run(int first, int count) const;

  std::vector<std::unique_ptr<TBlock>> blocks_;
  int records_ = BooksFileRecords;

  friend void SaveMoreBooks(const TBookTable& books, const std::filesystem::path& fileName);
  friend bool LoadMoreBooks(TBookTable& books, const std::filesystem::path& fileName);
};

// Writes records 1 to BooksFileRecords, whatever BookCount says. The old
// file is replaced only by a complete new one. Throws TFileError.
void SaveBooks(const TBookTable& books, const std::filesystem::path& fileName);

// Copies up to BooksFileSize bytes of the file into the table from record 1
// on; a shorter file fills only its own bytes. A missing file is no error and
// changes nothing. Leaves BookCount alone. Throws TFileError when the file
// exists but cannot be read.
void LoadBooks(TBookTable& books, const std::filesystem::path& fileName);

// The SHA-256 of the table's books.xl image: what names the books.xl that a
// second file continues.
platform::TSha256 BooksFileDigest(const TBookTable& books);

// Writes the second file: the digest of the table's books.xl image, then
// records BooksFileRecords + 1 to BookCount, none when there are no more.
// The old file is replaced only by a complete new one. Throws TFileError.
void SaveMoreBooks(const TBookTable& books, const std::filesystem::path& fileName);

// Puts the second file's records in the table from record
// BooksFileRecords + 1 on, in place of any there, when the file continues
// the books.xl image the table holds (its digest says so) and is whole: the
// table then holds records 1 to BooksFileRecords and the file's. Otherwise
// (no such file, another books.xl's, one cut inside a record) changes
// nothing and returns false. Leaves BookCount alone. Throws TFileError when the
// file exists but cannot be read.
bool LoadMoreBooks(TBookTable& books, const std::filesystem::path& fileName);
