#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "FileError.h"
#include "FileNames.h"

TAtomicFile::TAtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  // Locked until it is renamed or removed: a start of the program that clears
  // away abandoned temporaries leaves this one alone.
  TTemporaryFile temporary = OpenTemporaryFor(target_);
  fd_ = temporary.Fd;
  temporary_ = std::move(temporary.Path);
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  const off_t start = written_;
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TFileError(TFileError::Action::Write, target_, errno);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
  // Let the disk start on these bytes now, while more arrive, so the flush
  // in Commit has only the last of them left to wait for. Only a hint: an
  // error here shows again, and is reported, in Commit.
  ::sync_file_range(fd_, start, written_ - start, SYNC_FILE_RANGE_WRITE);
}

void TAtomicFile::Commit() {
  if (::fsync(fd_) != 0) throw TFileError(TFileError::Action::Write, target_, errno);
  // Renamed while still open, so the lock covers it until it has its name.
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
    throw TFileError(TFileError::Action::Create, target_, errno);
  temporary_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw TFileError(TFileError::Action::Write, target_, errno);
}

void TAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}
