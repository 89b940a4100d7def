#include "PartialFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/FileError.h"
#include "files/FileNames.h"

namespace download {
namespace {

// Where the bytes came from, under the name desktops use for a download's
// origin, and what proves a later reply is the same resource.
constexpr const char* kOriginAttribute = "user.xdg.origin.url";
constexpr const char* kValidatorAttribute = "user.chengye-textbooks.validator";
// The disk starts on the bytes every so often, so the final flush has only
// the last of them left to wait for.
constexpr std::uint64_t kFlushHint = 8ull << 20;

[[noreturn]] void Fail(TFileError::Action action, const std::filesystem::path& file) {
  throw TFileError(action, file, errno);
}

}  // namespace

std::filesystem::path TPartialFile::PartialPathOf(const std::filesystem::path& book) {
  return book.parent_path() / FitFileName(book.filename().string(), ".part");
}

std::unique_ptr<TPartialFile> TPartialFile::OpenFor(const std::filesystem::path& book) {
  const std::filesystem::path partial = PartialPathOf(book);
  // Appends land at the end whatever was cut off before, without a seek per
  // block: a block is only 8 KB, and a system call costs.
  const int fd = ::open(partial.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) Fail(TFileError::Action::Create, partial);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::unique_ptr<TPartialFile> file(new TPartialFile(fd, partial, true));
    struct stat info {};
    if (::fstat(fd, &info) == 0) file->size_ = static_cast<std::uint64_t>(info.st_size);
    return file;
  }
  ::close(fd);

  TTemporaryFile temporary = OpenTemporaryFor(book, O_APPEND);
  return std::unique_ptr<TPartialFile>(new TPartialFile(temporary.Fd, std::move(temporary.Path), false));
}

TPartialFile::TPartialFile(int fd, std::filesystem::path path, bool resumable)
    : fd_(fd), path_(std::move(path)), resumable_(resumable) {}

TPartialFile::~TPartialFile() {
  if (fd_ >= 0) {
    if (!resumable_ && !gone_) ::unlink(path_.c_str());
    ::close(fd_);
  }
}

std::optional<TResumePoint> TPartialFile::ResumeFrom(const std::string& url) const {
  if (!resumable_ || size_ == 0 || Attribute(kOriginAttribute) != url) return std::nullopt;
  std::string validator = Attribute(kValidatorAttribute);
  if (validator.empty()) return std::nullopt;
  return TResumePoint{size_, std::move(validator)};
}

void TPartialFile::StartOver(const std::string& url, const std::string& validator) {
  Truncate();
  if (!resumable_) return;
  // A file system without extended attributes cannot keep a validator: its
  // partial files are then never continued, which is safe.
  SetAttribute(kOriginAttribute, url);
  if (validator.empty())
    ::fremovexattr(fd_, kValidatorAttribute);
  else
    SetAttribute(kValidatorAttribute, validator);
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

void TPartialFile::CommitTo(const std::filesystem::path& book) {
  if (resumable_) ::fremovexattr(fd_, kValidatorAttribute);
  if (::fsync(fd_) != 0) Fail(TFileError::Action::Write, book);
  // Renamed while still locked, so nobody takes the name for a partial
  // file of their own in between.
  if (std::rename(path_.c_str(), book.c_str()) != 0) Fail(TFileError::Action::Create, book);
  gone_ = true;
}

void TPartialFile::Clear() {
  Truncate();
  if (!resumable_) return;
  ::fremovexattr(fd_, kOriginAttribute);
  ::fremovexattr(fd_, kValidatorAttribute);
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

std::string TPartialFile::Attribute(const char* name) const {
  char value[1024];
  const ssize_t n = ::fgetxattr(fd_, name, value, sizeof value);
  return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

void TPartialFile::SetAttribute(const char* name, const std::string& value) {
  ::fsetxattr(fd_, name, value.data(), value.size(), 0);
}

}  // namespace download
