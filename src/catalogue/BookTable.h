#pragma once
// The whole catalogue: a fixed table of book records and its cache file,
// books.xl, which is the table's byte image.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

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

inline constexpr int MaxBooks = 3000;
inline constexpr std::size_t BooksFileSize = MaxBooks * sizeof(TBookInfo);  // 1,050,000

class TBookTable {
 public:
  // Records are numbered 1 to MaxBooks; any other index throws
  // std::out_of_range.
  TBookInfo& operator[](int index);
  const TBookInfo& operator[](int index) const;

  std::byte* Bytes() { return reinterpret_cast<std::byte*>(records_.data()); }
  const std::byte* Bytes() const { return reinterpret_cast<const std::byte*>(records_.data()); }

  // Records 1 to BookCount are in use. Only the start-up load changes it.
  std::int32_t BookCount = 0;

 private:
  std::array<TBookInfo, MaxBooks> records_{};
};

static_assert(sizeof(std::array<TBookInfo, MaxBooks>) == BooksFileSize);

// Writes all MaxBooks records, whatever BookCount says. The old file is
// replaced only by a complete new one. Throws TFileError.
void SaveBooks(const TBookTable& books, const std::filesystem::path& fileName);

// Copies up to BooksFileSize bytes of the file into the table from record 1
// on; a shorter file fills only its own bytes. A missing file is no error and
// changes nothing. Leaves BookCount alone. Throws TFileError when the file
// exists but cannot be read.
void LoadBooks(TBookTable& books, const std::filesystem::path& fileName);
