/*
 * Checks record numbers on access and moves the table's byte image to and from its file, with no
 * conversion of any field.
 */
#include "BookTable.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "platform/Files.h"

TBookInfo& TBookTable::operator[](int index) {
  // Casting const away is allowed here because this overload runs only on a table that is not
  // const.
  return const_cast<TBookInfo&>(static_cast<const TBookTable&>(*this)[index]);
}

const TBookInfo& TBookTable::operator[](int index) const {
  if (index < 1 || index > MaxBooks)
    throw std::out_of_range("书目编号 " + std::to_string(index) + " 不在 1 到 3000 之间");
  return records_[static_cast<std::size_t>(index - 1)];
}

void SaveBooks(const TBookTable& books, const std::filesystem::path& fileName) {
  TAtomicFile file(fileName);
  file.Write(books.Bytes(), BooksFileSize);
  file.Commit();
}

void LoadBooks(TBookTable& books, const std::filesystem::path& fileName) {
  std::error_code ec;
  // With the error code passed, a failed status query does not throw; it returns here, as a
  // directory of that name does.
  if (!std::filesystem::is_regular_file(fileName, ec)) return;

  const platform::TFile file = platform::TFile::Open(fileName, platform::TOpen::Read);
  if (!file.IsOpen()) throw TFileError(TFileError::Action::Open, fileName, errno);
  std::size_t done = 0;
  // A read may deliver less than asked, so it continues from `done` until the table is full or a
  // read gives 0 bytes.
  while (done < BooksFileSize) {
    const std::optional<std::size_t> n = file.ReadAt(done, books.Bytes() + done, BooksFileSize - done);
    if (!n) throw TFileError(TFileError::Action::Open, fileName, errno);
    if (*n == 0) break;
    done += *n;
  }
}
