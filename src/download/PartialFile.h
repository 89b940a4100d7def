#pragma once
// Where a download's bytes go until the whole book is there and checked.
//
// The usual place is the book's partial file: a visible "<name>.part" beside
// the book that outlives a failed or cut download, carrying in extended
// attributes the address its bytes came from and the reply's validator, so
// a later try can ask for the rest. Whoever holds its lock owns it. A second
// download of the same book meanwhile (a second click, a second copy of the
// program) writes a private hidden file instead, which is not kept.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace download {

struct TResumePoint {
  std::uint64_t Offset = 0;
  std::string Validator;
};

class TPartialFile {
 public:
  // The partial file of `book`, or a private file when another download
  // holds that one. Throws TFileError when neither can be created.
  static std::unique_ptr<TPartialFile> OpenFor(const std::filesystem::path& book);
  ~TPartialFile();  // a private file is removed, a partial file kept
  TPartialFile(const TPartialFile&) = delete;
  TPartialFile& operator=(const TPartialFile&) = delete;

  // The name the partial file of `book` has, within the file system's
  // limit whenever the book's own name is.
  static std::filesystem::path PartialPathOf(const std::filesystem::path& book);

  const std::filesystem::path& Path() const { return file_.Path(); }
  bool Resumable() const { return resumable_; }
  std::uint64_t Size() const { return size_; }

  // Where a request to `url` may continue: the bytes so far and their
  // validator, when they came from `url` with one.
  std::optional<TResumePoint> ResumeFrom(const std::string& url) const;
  // Empties the file for a body from `url`; `validator` (possibly empty)
  // decides whether a later try may continue it.
  void StartOver(const std::string& url, const std::string& validator);
  void Append(const char* data, std::size_t size);  // throws TFileError
  // Up to `count` bytes from the start of the file.
  std::string FirstBytes(std::size_t count) const;

  // Empties the file: its bytes are no part of the book.
  void Clear();
  // Makes the file the book: flushed, stripped of its validator, renamed
  // over `book`. Throws TFileError.
  void CommitTo(const std::filesystem::path& book);
  // Removes the file at the end of a download that left nothing to continue.
  void Remove();

 private:
  TPartialFile(platform::TFile file, bool resumable);
  void Truncate();

  platform::TFile file_;
  bool resumable_;
  bool gone_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t unflushed_ = 0;
};

}  // namespace download
