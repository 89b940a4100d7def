#pragma once
// The file calls the files and download layers make, where Linux and
// Windows differ: how a file is opened (never inherited by a program the
// process starts, never through a link where that matters), locked, grown,
// flushed and renamed over another, and how a name the program built
// becomes a path.
//
// Every call that fails leaves the reason in errno, on Windows translated
// from the system's error, so that TFileError words it alike on both.
//
// Linux: file descriptors, flock, rename. Windows: handles opened with every
// sharing mode (a file open here can still be renamed or removed, as on
// Linux), LockFileEx (a lock there also keeps other handles from reading or
// writing the file), MoveFileExW.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a file is opened. Every file opened for writing is written at its
// end: the program only ever appends, or writes a new file from its start.
enum class TOpen {
  Read,            // an existing file, to read
  Inspect,         // an existing file, to read, not through a link, without waiting on a pipe
  AppendNew,       // made here, to read and append; fails when the name is taken
  AppendExisting,  // an existing file, to read and append, not through a link, without waiting on a pipe
  AppendAlways,    // AppendExisting, made here when there is none
};

class TFile {
 public:
  TFile() = default;
  // Check IsOpen(): a file that cannot be opened is a closed TFile.
  static TFile Open(const std::filesystem::path& path, TOpen how);
  // A new file in `folder` named `namePrefix` and six random letters and
  // digits, opened as AppendNew, locked, with the permissions of a file the
  // user creates.
  static TFile OpenUnique(const std::filesystem::path& folder, const std::filesystem::path& namePrefix);

  ~TFile();
  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool IsOpen() const;
  // The path it was opened under.
  const std::filesystem::path& Path() const { return path_; }

  // Takes the exclusive lock on the whole file, without waiting: false when
  // another open of it holds it. A lock goes with its file's close.
  bool TryLock();
  // All of `data`, at the file's end.
  bool Write(const void* data, std::size_t size);
  // Up to `size` bytes from `offset`: how many were read, 0 at the end;
  // none on a failure.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
  // Cuts the file to nothing.
  bool Truncate();
  // Sets aside room on the disk for the first `length` bytes, leaving the
  // file's length alone, so that writing them later cannot find the disk
  // full. Fails with ENOSPC when the disk lacks the room, with EOPNOTSUPP
  // where the file system cannot set room aside.
  bool Reserve(std::uint64_t length);
  // Gives back the room set aside beyond the file's end.
  bool ReleaseUnused();
  std::optional<std::uint64_t> Size() const;
  // A plain file (no folder, device, pipe or link).
  bool IsRegular() const;
  // Whether `path` names this very file now: one that was renamed away or
  // removed since it was opened has lost its name.
  bool IsNamed(const std::filesystem::path& path) const;
  // RenameOver(Path(), to), after which Path() is `to`.
  bool RenameOver(const std::filesystem::path& to);
  // Waits until what was written is on the disk.
  bool Flush();
  // Lets the disk start on bytes already written, while more arrive, so
  // that Flush has less left to wait for. Only a hint: an error shows at
  // Flush. Windows has no such call: there the bytes wait for Flush.
  void StartWriteBack(std::uint64_t from, std::uint64_t length);
  // Ends the open; false when the system reports a write it could not
  // finish. The destructor closes a file still open, quietly.
  bool Close();

#ifdef _WIN32
  using TNative = void*;  // a HANDLE
#else
  using TNative = int;  // a file descriptor
#endif
  // For the rest of the platform layer.
  TNative Native() const { return native_; }

 private:
#ifdef _WIN32
  static TNative NoFile();
#else
  static constexpr TNative NoFile() { return -1; }
#endif
  TFile(TNative native, std::filesystem::path path);

  TNative native_ = NoFile();
  std::filesystem::path path_;
};

// A lock on a folder among the programs that take it, for work in the
// folder that must not interleave with another program's (a save of the
// catalogue's files). Take waits while another holds it. It goes with the
// object, on every path, and with the process.
//
// Linux: flock on the folder itself, which leaves no file behind. Windows,
// which locks no folder: a hidden file ".chengye-lock" in it, opened for
// nobody else and removed when closed; a second taker waits for it to go.
class TFolderLock {
 public:
  // Check Held(): false (errno set) when the folder cannot be opened.
  static TFolderLock Take(const std::filesystem::path& folder);
  TFolderLock(TFolderLock&& other) noexcept;
  TFolderLock& operator=(TFolderLock&&) = delete;
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  ~TFolderLock();

  bool Held() const;

 private:
  explicit TFolderLock(TFile::TNative native) : native_(native) {}
  TFile::TNative native_;
};

// Renames `from` over `to`, which may be an open file's name: `to` then
// names what `from` did, in one step, with its attributes.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to`, with its attributes, never over a file there:
// fails with EEXIST when `to` is taken, and with EINVAL where the file
// system cannot promise that (NFS on Linux).
bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the file with its attributes.
bool RemoveFile(const std::filesystem::path& file);
// The bytes a program of this user may still write on the disk that holds
// `folder`; none when the system cannot tell.
std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder);

// Calls `each` with the name (UTF-8) of every regular file in `folder`, a
// link to one included, that `wanted` accepts, from one read of the
// folder: thousands of names in a few milliseconds, where the system tells
// each entry's type with its name, and a look more only at the wanted ones
// where it does not. Nothing when the folder cannot be read.
void ForEachFileIn(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& wanted,
                   const std::function<void(const std::string& name)>& each);

// How a file system tells names apart and which names it refuses:
// Linux's every byte string its own name; Windows' ignoring case, without
// device names and trailing dots or blanks (files/NameRule.h).
enum class TNameRule { Posix, Windows };
// This system's.
TNameRule SystemNameRule();

// Whether this system's file names may not hold the ASCII character `c`,
// besides the ones the program keeps out of every name (/ \ : and control
// characters): none on Linux; " * < > | ? on Windows.
bool ForbiddenInNames(char c);

// The path of one file name the program built (UTF-8, no separators: the
// cleaned name of a book, a temporary file's name). Linux takes it as it
// is. Windows converts it to UTF-16, whatever the system's code page, and
// puts "_" for the characters its names may not hold besides the ones the
// program already replaces everywhere: " * < > | ?
std::filesystem::path PathOfName(std::string_view utf8Name);

}  // namespace platform
