#include "PartialFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "files/FileAttributes.h"
#include "files/FileError.h"
#include "files/FileNames.h"

namespace download {
namespace {

// What proves a later reply is the same resource, and how long it is.
constexpr const char* kValidatorAttribute = "user.chengye-textbooks.validator";
constexpr const char* kLengthAttribute = "user.chengye-textbooks.length";
// The disk starts on the bytes every so often, so the final flush has only
// the last of them left to wait for.
constexpr std::uint64_t kFlushHint = 8ull << 20;
// Each further try needs another download to finish or drop the partial
// file between this one's open and its lock.
constexpr int kOpenTries = 8;

[[noreturn]] void Fail(TFileError::Action action, const std::filesystem::path& file) {
  throw TFileError(action, file, errno);
}

std::optional<std::uint64_t> ReadLength(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Whether the open file `fd` is still the one named `path`.
bool StillNamed(int fd, const std::filesystem::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// The partial file at `partial`, locked and the program's own; -1 when the
// private file must do. `created` tells whether this call made it.
int OpenPartial(const std::filesystem::path& partial, const std::function<void()>& betweenOpenAndLock, bool& created) {
  for (int tries = 0; tries < kOpenTries; ++tries) {
    created = true;
    int fd = ::open(partial.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno != EEXIST) Fail(TFileError::Action::Create, partial);
      created = false;
      // Appends land at the end whatever was cut off before, without a
      // seek per block: a block is only 8 KB, and a system call costs.
      fd = ::open(partial.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0 && errno == ENOENT) continue;  // finished or dropped meanwhile
      if (fd < 0) return -1;                    // a link, a folder: not ours
    }
    if (betweenOpenAndLock) betweenOpenAndLock();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;  // another download is writing it
    }
    // A download that held the lock until now may have renamed the file
    // into the book's place or removed it: what this lock holds is then no
    // partial file any more.
    if (!StillNamed(fd, partial)) {
      ::close(fd);
      continue;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (created ? MarkWorkingFile(fd) : regular && AttributeState(fd, WorkingFileAttribute) == TAttributeState::Present)
      return fd;
    // Made here on a file system that keeps no attributes, where it could
    // never be continued; or found, and not provably the program's own.
    if (created) ::unlink(partial.c_str());
    ::close(fd);
    return -1;
  }
  return -1;
}

}  // namespace

std::filesystem::path TPartialFile::PartialPathOf(const std::filesystem::path& book) {
  return book.parent_path() / FitFileName(book.filename().string(), ".part");
}

std::unique_ptr<TPartialFile> TPartialFile::OpenFor(const std::filesystem::path& book,
                                                    const std::function<void()>& betweenOpenAndLock) {
  const std::filesystem::path partial = PartialPathOf(book);
  bool created = false;
  const int fd = OpenPartial(partial, betweenOpenAndLock, created);
  if (fd >= 0) {
    std::unique_ptr<TPartialFile> file(new TPartialFile(fd, partial, true));
    struct stat info {};
    if (::fstat(fd, &info) == 0) file->size_ = static_cast<std::uint64_t>(info.st_size);
    file->length_ = ReadLength(FileAttribute(fd, kLengthAttribute));
    return file;
  }
  TTemporaryFile temporary = OpenTemporaryFor(book, O_APPEND);
  return std::unique_ptr<TPartialFile>(new TPartialFile(temporary.Fd, std::move(temporary.Path), false));
}

TPartialFile::TPartialFile(int fd, std::filesystem::path path, bool resumable)
    : fd_(fd), path_(std::move(path)), resumable_(resumable) {}

TPartialFile::~TPartialFile() {
  if (!resumable_ && !gone_) ::unlink(path_.c_str());
  ::close(fd_);
}

std::optional<TResumePoint> TPartialFile::ResumeFrom(const std::string& url) const {
  if (!resumable_ || size_ == 0 || !length_ || size_ >= *length_ || FileAttribute(fd_, OriginAttribute) != url)
    return std::nullopt;
  std::string validator = FileAttribute(fd_, kValidatorAttribute);
  if (validator.empty()) return std::nullopt;
  return TResumePoint{size_, std::move(validator), *length_};
}

void TPartialFile::StartOver(const std::string& url, const std::string& validator,
                             std::optional<std::uint64_t> length) {
  Truncate();
  length_ = length;
  if (!resumable_) return;
  SetFileAttribute(fd_, OriginAttribute, url);
  if (validator.empty())
    RemoveFileAttribute(fd_, kValidatorAttribute);
  else
    SetFileAttribute(fd_, kValidatorAttribute, validator);
  if (length)
    SetFileAttribute(fd_, kLengthAttribute, std::to_string(*length));
  else
    RemoveFileAttribute(fd_, kLengthAttribute);
}

void TPartialFile::Append(const char* data, std::size_t size) {
  const std::uint64_t start = size_;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(TFileError::Action::Write, path_);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
  unflushed_ += size_ - start;
  if (unflushed_ >= kFlushHint) {
    // Only a hint: an error here shows again, and is reported, at the flush.
    ::sync_file_range(fd_, static_cast<off_t>(size_ - unflushed_), static_cast<off_t>(unflushed_),
                      SYNC_FILE_RANGE_WRITE);
    unflushed_ = 0;
  }
}

std::string TPartialFile::FirstBytes(std::size_t count) const {
  std::string bytes(count, '\0');
  const ssize_t n = ::pread(fd_, bytes.data(), count, 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

std::string TPartialFile::LastBytes(std::size_t count) const {
  const std::uint64_t from = size_ > count ? size_ - count : 0;
  std::string bytes(static_cast<std::size_t>(size_ - from), '\0');
  const ssize_t n = ::pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(from));
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

void TPartialFile::CommitTo(const std::filesystem::path& book, const std::string& url) {
  SetFileAttribute(fd_, OriginAttribute, url);
  if (::fsync(fd_) != 0) Fail(TFileError::Action::Write, book);
  // Renamed while still locked, so nobody takes the name for a partial
  // file of their own in between.
  if (std::rename(path_.c_str(), book.c_str()) != 0) Fail(TFileError::Action::Create, book);
  gone_ = true;
  RemoveFileAttribute(fd_, WorkingFileAttribute);
  RemoveFileAttribute(fd_, kValidatorAttribute);
  RemoveFileAttribute(fd_, kLengthAttribute);
}

void TPartialFile::Clear() {
  Truncate();
  length_.reset();
  if (!resumable_) return;
  RemoveFileAttribute(fd_, OriginAttribute);
  RemoveFileAttribute(fd_, kValidatorAttribute);
  RemoveFileAttribute(fd_, kLengthAttribute);
}

void TPartialFile::Remove() {
  if (!gone_) ::unlink(path_.c_str());
  gone_ = true;
}

void TPartialFile::Truncate() {
  if (::ftruncate(fd_, 0) != 0) Fail(TFileError::Action::Write, path_);
  size_ = 0;
  unflushed_ = 0;
}

}  // namespace download
