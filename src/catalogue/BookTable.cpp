#include "BookTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "files/AtomicFile.h"
#include "files/FileError.h"

TBookInfo& TBookTable::operator[](int index) {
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
  if (!std::filesystem::is_regular_file(fileName, ec)) return;

  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TFileError(TFileError::Action::Open, fileName, errno);
  std::size_t done = 0;
  while (done < BooksFileSize) {
    const ssize_t n = ::read(fd, books.Bytes() + done, BooksFileSize - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw TFileError(TFileError::Action::Open, fileName, error);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}
