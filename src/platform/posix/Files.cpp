/*
 * Wraps Linux file descriptors and folder operations. TFile and TFolderLock each own one
 * descriptor, negative when there is none; moving hands it over and destruction closes it, which
 * also gives up its flock lock. Where a call fails, the result is false, an empty optional or an
 * object that holds nothing, and errno keeps the system's reason for the caller.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// Descriptors are never handed to a program the process starts; a pipe or
// a device in a file's place is never waited on.
int Flags(TOpen how) {
  switch (how) {
    case TOpen::Read: return O_RDONLY | O_CLOEXEC;
    // O_NOFOLLOW fails the open when the last part of the path is a symbolic link, and O_NONBLOCK
    // lets a FIFO open without a writer.
    case TOpen::Inspect: return O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a dangling link.
    case TOpen::AppendNew: return O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC;
    case TOpen::AppendExisting: return O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    case TOpen::AppendAlways: return O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  }
  return O_RDONLY | O_CLOEXEC;
}

struct TCloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

TFile::TFile(TNative native, std::filesystem::path path) : native_(native), path_(std::move(path)) {}

TFile TFile::Open(const std::filesystem::path& path, TOpen how) {
  // The mode counts only when the file is created, and the process's umask is taken off it.
  const int fd = ::open(path.c_str(), Flags(how), 0666);
  return fd < 0 ? TFile() : TFile(fd, path);
}

TFile TFile::OpenUnique(const std::filesystem::path& folder, const std::filesystem::path& namePrefix) {
  const std::string pattern = (folder / namePrefix).string() + "XXXXXX";
  // mkostemp replaces the six X's in place, so it needs a writable, null-terminated copy;
  // afterwards that copy holds the real file name.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_APPEND | O_CLOEXEC);
  if (fd < 0) return {};
  TFile file(fd, name.data());
  file.TryLock();  // new, so nobody else holds it
  // mkstemp makes the file private; the finished file should get the usual
  // permissions of a file the user creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return file;
}

TFile::~TFile() {
  if (native_ >= 0) ::close(native_);
}

TFile::TFile(TFile&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  // Without this both objects would close the same number, which may by then belong to another
  // file.
  other.native_ = NoFile();
}

TFile& TFile::operator=(TFile&& other) noexcept {
  // Moving a file onto itself must not close the descriptor it is about to keep.
  if (this != &other) {
    if (native_ >= 0) ::close(native_);
    native_ = other.native_;
    path_ = std::move(other.path_);
    other.native_ = NoFile();
  }
  return *this;
}

bool TFile::IsOpen() const { return native_ >= 0; }

// Returns at once instead of waiting. The lock belongs to the open file, so a second open of the
// same file is refused even within this process.
bool TFile::TryLock() { return ::flock(native_, LOCK_EX | LOCK_NB) == 0; }

// The system may take only part of the data: if 4 of 10 bytes go through, the loop continues with
// the remaining 6. On false, some bytes may already be in the file.
bool TFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(native_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One read at a given offset that leaves the file position alone. The count may be smaller than
// asked for, and is 0 at or past the end.
std::optional<std::size_t> TFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(native_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

bool TFile::Truncate() { return ::ftruncate(native_, 0) == 0; }

// Sets blocks aside from offset 0 without changing the size that Size() reports. Zero returns
// early because fallocate rejects an empty range.
bool TFile::Reserve(std::uint64_t length) {
  if (length == 0) return true;
  for (;;) {
    if (::fallocate(native_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return true;
    if (errno == EINTR) continue;
    // Some kernels and file systems say so in other words.
    if (errno == ENOSYS || errno == ENOTSUP) errno = EOPNOTSUPP;
    return false;
  }
}

// Cutting a file at its own end frees the blocks set aside past it.
bool TFile::ReleaseUnused() {
  const std::optional<std::uint64_t> size = Size();
  return size && ::ftruncate(native_, static_cast<off_t>(*size)) == 0;
}

std::optional<std::uint64_t> TFile::Size() const {
  struct stat info {};
  if (::fstat(native_, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool TFile::IsRegular() const {
  struct stat info {};
  return ::fstat(native_, &info) == 0 && S_ISREG(info.st_mode);
}

// Compares device and inode, so it tells whether the path still leads to this open file after a
// rename or replacement. lstat keeps a symbolic link to the file from counting as the file.
bool TFile::IsNamed(const std::filesystem::path& path) const {
  struct stat open {
  }, named{};
  return ::fstat(native_, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool TFile::Flush() { return ::fsync(native_) == 0; }

void TFile::StartWriteBack(std::uint64_t from, std::uint64_t length) {
  ::sync_file_range(native_, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

bool TFile::Close() {
  const int fd = native_;
  // Cleared before closing, so the destructor does not close the number again, even when close
  // reports an error.
  native_ = NoFile();
  return ::close(fd) == 0;
}

bool TFile::RenameOver(const std::filesystem::path& to) {
  // The qualified name reaches the free function rather than this method. The descriptor stays
  // valid across a rename, so only the remembered path changes, and only on success.
  if (!platform::RenameOver(path_, to)) return false;
  path_ = to;
  return true;
}

// Waits until no one else holds the folder's lock, unlike TryLock; callers check Held() for
// failure.
TFolderLock TFolderLock::Take(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return TFolderLock(-1);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // close may overwrite errno, so the reason flock failed is kept across it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return TFolderLock(-1);
  }
  return TFolderLock(fd);
}

TFolderLock::TFolderLock(TFolderLock&& other) noexcept : native_(other.native_) { other.native_ = -1; }

TFolderLock::~TFolderLock() {
  if (native_ >= 0) ::close(native_);
}

bool TFolderLock::Held() const { return native_ >= 0; }

// Extended attributes go with their file.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Fails with EEXIST instead of replacing a file already at the target, with no gap between check
  // and rename.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool RemoveFile(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0; }

std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  // Blocks open to ordinary users times the block unit, so 1000 blocks of 4096 give 4,096,000
  // bytes; the cast widens before multiplying.
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

std::filesystem::path PathOfName(std::string_view utf8Name) { return std::string(utf8Name); }

bool ForbiddenInNames(char) { return false; }

TNameRule SystemNameRule() { return TNameRule::Posix; }

void ForEachFileIn(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& wanted,
                   const std::function<void(const std::string& name)>& each) {
  const std::unique_ptr<DIR, TCloseFolder> reading(::opendir(folder.c_str()));
  if (!reading) return;
  // Belongs to the open folder and is closed with it, so it must not be closed here.
  const int descriptor = ::dirfd(reading.get());
  if (descriptor < 0) return;
  std::string name;
  while (const dirent* entry = ::readdir(reading.get())) {
    name.assign(entry->d_name);
    if (!wanted(name)) continue;
    bool regular = entry->d_type == DT_REG;
    // Some file systems leave the type unknown, and a link says nothing of its target. Flag 0
    // follows links, so a link to a regular file counts and a dangling one does not.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      regular = ::fstatat(descriptor, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) each(name);
  }
}

}  // namespace platform
