/*
 * Keeps the catalogue's records in separately allocated blocks and moves them to and from two
 * cache files as raw bytes. Saves write through TAtomicFile and take effect at Commit. The second
 * file opens with a digest of the first block's bytes, so LoadBooks has to fill that block before
 * LoadMoreBooks can accept the file that continues it. Neither load sets BookCount, which the
 * caller must do, while SaveMoreBooks relies on it to know where the records in use end.
 */
#include "BookTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "platform/Files.h"

namespace {

constexpr std::size_t kRecordSize = sizeof(TBookInfo);

// Reads up to `size` bytes of `file` from `offset` on into `data`: how many
// there were. Throws TFileError naming `name`.
std::size_t ReadUpTo(const platform::TFile& file, std::uint64_t offset, std::byte* data, std::size_t size,
                     const std::filesystem::path& name) {
  std::size_t done = 0;
  // A read may bring fewer bytes than asked, so this goes on until the size is met or a read of
  // zero marks the end.
  while (done < size) {
    const std::optional<std::size_t> n = file.ReadAt(offset + done, data + done, size - done);
    if (!n) throw TFileError(TFileError::Action::Open, name, errno);
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

// The file open to read; a closed one when there is none. Throws TFileError
// when it is there but cannot be opened.
platform::TFile OpenIfThere(const std::filesystem::path& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return {};
  platform::TFile file = platform::TFile::Open(fileName, platform::TOpen::Read);
  if (!file.IsOpen()) throw TFileError(TFileError::Action::Open, fileName, errno);
  return file;
}

}  // namespace

TBookTable::TBookTable() { blocks_.push_back(std::make_unique<TBlock>()); }

// The blocks are held by unique_ptr, so a copy has to clone each one.
TBookTable::TBookTable(const TBookTable& other) : BookCount(other.BookCount), records_(other.records_) {
  blocks_.reserve(other.blocks_.size());
  for (const auto& block : other.blocks_) blocks_.push_back(std::make_unique<TBlock>(*block));
}

TBookTable& TBookTable::operator=(const TBookTable& other) {
  // The copy is finished before anything is replaced, so running out of memory leaves this table
  // as it was.
  if (this != &other) *this = TBookTable(other);
  return *this;
}

TBookInfo& TBookTable::operator[](int index) {
  return const_cast<TBookInfo&>(static_cast<const TBookTable&>(*this)[index]);
}

const TBookInfo& TBookTable::operator[](int index) const {
  if (index < 1 || index > records_)
    throw std::out_of_range("书目编号 " + std::to_string(index) + " 不在 1 到 " + std::to_string(records_) + " 之间");
  const auto at = static_cast<std::size_t>(index - 1);
  // Index 3000 is block 0, slot 2999; index 3001 is block 1, slot 0.
  return (*blocks_[at / BooksFileRecords])[at % BooksFileRecords];
}

void TBookTable::Grow(int count) {
  if (count > BookLimit) throw std::length_error("书目超过 " + std::to_string(BookLimit) + " 本");
  if (count <= records_) return;
  // Rounds up: 3001 to 6000 records need 2 blocks, 6001 need 3.
  const auto blocks = static_cast<std::size_t>((count + BooksFileRecords - 1) / BooksFileRecords);
  while (blocks_.size() < blocks) blocks_.push_back(std::make_unique<TBlock>());
  // The last block may have room for more, but operator[] goes by this count.
  records_ = count;
}

std::span<std::byte, BooksFileSize> TBookTable::BooksFileImage() {
  return std::span<std::byte, BooksFileSize>(reinterpret_cast<std::byte*>(blocks_.front()->data()), BooksFileSize);
}

std::span<const std::byte, BooksFileSize> TBookTable::BooksFileImage() const {
  return std::span<const std::byte, BooksFileSize>(reinterpret_cast<const std::byte*>(blocks_.front()->data()),
                                                   BooksFileSize);
}

std::span<const TBookInfo> TBookTable::Run(int first, int count) const {
  const auto at = static_cast<std::size_t>(first - 1);
  const TBlock& block = *blocks_[at / BooksFileRecords];
  const std::size_t offset = at % BooksFileRecords;
  // For records 3001 to 6500, a run from 3001 stops at 6000, where its block ends, and a second
  // from 6001 brings the other 500.
  return std::span<const TBookInfo>(block).subspan(
      offset, std::min(static_cast<std::size_t>(count), BooksFileRecords - offset));
}

void SaveBooks(const TBookTable& books, const std::filesystem::path& fileName) {
  TAtomicFile file(fileName);
  file.Write(books.BooksFileImage().data(), BooksFileSize);
  file.Commit();
}

void LoadBooks(TBookTable& books, const std::filesystem::path& fileName) {
  const platform::TFile file = OpenIfThere(fileName);
  // A short read is accepted here: bytes past the file's end keep what the table held.
  if (file.IsOpen()) ReadUpTo(file, 0, books.BooksFileImage().data(), BooksFileSize, fileName);
}

platform::TSha256 BooksFileDigest(const TBookTable& books) { return platform::Sha256(books.BooksFileImage()); }

void SaveMoreBooks(const TBookTable& books, const std::filesystem::path& fileName) {
  TAtomicFile file(fileName);
  const platform::TSha256 digest = BooksFileDigest(books);
  file.Write(digest.data(), digest.size());
  // Block by block: each is one run of records in memory.
  const int last = std::min(books.BookCount, books.Records());
  // With 3000 books or fewer the loop does not run, and the file is the digest alone.
  for (int n = BooksFileRecords + 1; n <= last;) {
    const std::span<const TBookInfo> run = books.Run(n, last - n + 1);
    file.Write(run.data(), run.size_bytes());
    n += static_cast<int>(run.size());
  }
  file.Commit();
}

bool LoadMoreBooks(TBookTable& books, const std::filesystem::path& fileName) {
  const platform::TFile file = OpenIfThere(fileName);
  if (!file.IsOpen()) return false;
  const std::uint64_t size = file.Size().value_or(0);
  // The size is compared first because the subtraction is unsigned and would wrap. Two records
  // make 32 + 700 bytes; 32 + 500 is cut inside a record.
  if (size < platform::Sha256Size || (size - platform::Sha256Size) % kRecordSize != 0) return false;
  const std::uint64_t records = (size - platform::Sha256Size) / kRecordSize;
  // At most 97,000 further records, which also keeps the int sum at the end in range.
  if (records > static_cast<std::uint64_t>(BookLimit - BooksFileRecords)) return false;
  platform::TSha256 digest{};
  if (ReadUpTo(file, 0, reinterpret_cast<std::byte*>(digest.data()), digest.size(), fileName) != digest.size() ||
      digest != BooksFileDigest(books))
    return false;

  // Read into blocks of their own first: a file that turns out shorter
  // than it said leaves the table as it was.
  std::vector<std::unique_ptr<TBookTable::TBlock>> more;
  std::uint64_t offset = platform::Sha256Size;
  for (std::uint64_t left = records; left > 0;) {
    auto& block = *more.emplace_back(std::make_unique<TBookTable::TBlock>());
    const std::size_t count = std::min<std::uint64_t>(left, BooksFileRecords);
    const auto bytes = std::as_writable_bytes(std::span<TBookInfo>(block).first(count));
    if (ReadUpTo(file, offset, bytes.data(), bytes.size(), fileName) != bytes.size()) return false;
    offset += bytes.size();
    left -= count;
  }
  // Nothing in the table has changed up to here. The first block stays where it is, and any
  // further blocks from before are dropped.
  books.blocks_.resize(1);
  for (auto& block : more) books.blocks_.push_back(std::move(block));
  books.records_ = BooksFileRecords + static_cast<int>(records);
  return true;
}
