#pragma once
// Where a download's bytes go until the whole book is there and checked.
//
// The usual place is the book's partial file: a visible "<name>.part" beside
// the book that outlives a failed or cut download. Extended attributes mark
// it as the program's own and carry the address its bytes came from, the
// reply's validator and the whole book's length, so a later try can ask for
// the rest (platform/FileAttributes.h says where Windows keeps them). Whoever holds its lock owns it. A private hidden
// file takes its place, and is never kept, when another download holds the partial file (a second click, a second copy
// of the program), when a file of that name is not the program's, and where the file system keeps no attributes: there
// nothing could be continued, nor told from another program's file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace download {

struct TResumePoint {
  std::uint64_t Offset = 0;  // bytes so far
  std::string Validator;     // what If-Range sends
  std::uint64_t Length = 0;  // the whole book's, as the reply that began it said
};

class TPartialFile {
 public:
  // The partial file of `book`, or a private file. Throws TFileError when
  // neither can be created. `betweenOpenAndLock` runs where another process
  // could finish the book and rename the partial file away meanwhile: a
  // test's hook.
  static std::unique_ptr<TPartialFile> OpenFor(const std::filesystem::path& book,
                                               const std::function<void()>& betweenOpenAndLock = {});
  ~TPartialFile();  // a private file is removed, a partial file kept
  TPartialFile(const TPartialFile&) = delete;
  TPartialFile& operator=(const TPartialFile&) = delete;

  // The name the partial file of `book` has, within the file system's
  // limit whenever the book's own name is.
  static std::filesystem::path PartialPathOf(const std::filesystem::path& book);

  const std::filesystem::path& Path() const { return file_.Path(); }
  // Whether this is the book's partial file, which a later try may continue.
  bool Resumable() const { return resumable_; }
  std::uint64_t Size() const { return size_; }
  // The whole book's length, when the reply that began the bytes said it.
  std::optional<std::uint64_t> Length() const { return length_; }

  // Where a request to `url` may continue: the bytes so far, their
  // validator and the book's length, when they came from `url` with both
  // and the book is not whole yet.
  std::optional<TResumePoint> ResumeFrom(const std::string& url) const;
  // Empties the file for a body from `url`; `validator` (possibly empty)
  // and `length` decide whether a later try may continue it.
  void StartOver(const std::string& url, const std::string& validator, std::optional<std::uint64_t> length);
  void Append(const char* data, std::size_t size);  // throws TFileError
  // Up to `count` bytes from the start, and from the end, of the file.
  std::string FirstBytes(std::size_t count) const;
  std::string LastBytes(std::size_t count) const;

  // Sets aside room on the disk for the rest of a book of known Length(),
  // so a full disk stops a book before its bytes come rather than halfway.
  // Returns the bytes the disk lacks for it; 0 once it has the room, and
  // where the length is unknown or the file system sets no room aside.
  std::uint64_t ReserveRest();
  // Gives back the room set aside beyond the bytes the file holds, so a
  // partial file kept for later takes no more than it holds.
  void ReleaseUnused();

  // Empties the file: its bytes are no part of the book.
  void Clear();
  // Makes the file the book: recorded as coming from `url`, flushed,
  // renamed over `book`, stripped of what only a partial file needs.
  // Throws TFileError.
  void CommitTo(const std::filesystem::path& book, const std::string& url);
  // Removes the file at the end of a download that left nothing to continue.
  void Remove();

 private:
  TPartialFile(platform::TFile file, bool resumable);
  void Truncate();

  platform::TFile file_;
  bool resumable_;
  bool gone_ = false;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> length_;
  std::uint64_t unflushed_ = 0;
};

}  // namespace download
