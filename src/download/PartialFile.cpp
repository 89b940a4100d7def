#include "PartialFile.h"

#include <cerrno>
#include <charconv>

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

// The partial file at `partial`, locked and the program's own; a closed
// file when the private file must do. `created` tells whether this call
// made it.
platform::TFile OpenPartial(const std::filesystem::path& partial, const std::function<void()>& betweenOpenAndLock,
                            bool& created) {
  for (int tries = 0; tries < kOpenTries; ++tries) {
    created = true;
    // Appends land at the end whatever was cut off before, without a seek
    // per block: a block is only 8 KB, and a system call costs.
    platform::TFile file = platform::TFile::Open(partial, platform::TOpen::AppendNew);
    if (!file.IsOpen()) {
      if (errno != EEXIST) Fail(TFileError::Action::Create, partial);
      created = false;
      file = platform::TFile::Open(partial, platform::TOpen::AppendExisting);
      if (!file.IsOpen() && errno == ENOENT) continue;  // finished or dropped meanwhile
      if (!file.IsOpen()) return {};                    // a link, a folder: not ours
    }
    if (betweenOpenAndLock) betweenOpenAndLock();
    if (!file.TryLock()) {
      // Another download is writing it; or, when it was made here, one
      // that found it before this one could mark it, and will leave it as
      // no file of the program's: made here, it goes, or it would stand
      // unmarked for good and no download of the book could be continued.
      if (created && file.IsNamed(partial)) platform::RemoveFile(partial);
      return {};
    }
    // A download that held the lock until now may have renamed the file
    // into the book's place or removed it: what this lock holds is then no
    // partial file any more.
    if (!file.IsNamed(partial)) continue;
    if (created ? MarkWorkingFile(file)
                : file.IsRegular() &&
                      platform::AttributeState(file, WorkingFileAttribute) == platform::TAttributeState::Present)
      return file;
    // Made here on a file system that keeps no attributes, where it could
    // never be continued; or found, and not provably the program's own.
    if (created) platform::RemoveFile(partial);
    return {};
  }
  return {};
}

}  // namespace

std::filesystem::path TPartialFile::PartialPathOf(const std::filesystem::path& book) {
  return book.parent_path() / platform::PathOfName(FitFileName(book.filename().string(), ".part"));
}

std::unique_ptr<TPartialFile> TPartialFile::OpenFor(const std::filesystem::path& book,
                                                    const std::function<void()>& betweenOpenAndLock) {
  const std::filesystem::path partial = PartialPathOf(book);
  bool created = false;
  platform::TFile file = OpenPartial(partial, betweenOpenAndLock, created);
  if (file.IsOpen()) {
    const std::uint64_t size = file.Size().value_or(0);
    std::unique_ptr<TPartialFile> partialFile(new TPartialFile(std::move(file), true));
    partialFile->size_ = size;
    partialFile->length_ = ReadLength(platform::FileAttribute(partialFile->file_, kLengthAttribute));
    return partialFile;
  }
  return std::unique_ptr<TPartialFile>(new TPartialFile(OpenTemporaryFor(book).File, false));
}

TPartialFile::TPartialFile(platform::TFile file, bool resumable) : file_(std::move(file)), resumable_(resumable) {}

// Removed while still open and locked, so nobody takes the name up in
// between.
TPartialFile::~TPartialFile() {
  if (!resumable_ && !gone_) platform::RemoveFile(file_.Path());
}

std::optional<TResumePoint> TPartialFile::ResumeFrom(const std::string& url) const {
  if (!resumable_ || size_ == 0 || !length_ || size_ >= *length_ ||
      platform::FileAttribute(file_, OriginAttribute) != url)
    return std::nullopt;
  std::string validator = platform::FileAttribute(file_, kValidatorAttribute);
  if (validator.empty()) return std::nullopt;
  return TResumePoint{size_, std::move(validator), *length_};
}

void TPartialFile::StartOver(const std::string& url, const std::string& validator,
                             std::optional<std::uint64_t> length) {
  Truncate();
  length_ = length;
  if (!resumable_) return;
  platform::SetFileAttribute(file_, OriginAttribute, url);
  if (validator.empty())
    platform::RemoveFileAttribute(file_, kValidatorAttribute);
  else
    platform::SetFileAttribute(file_, kValidatorAttribute, validator);
  if (length)
    platform::SetFileAttribute(file_, kLengthAttribute, std::to_string(*length));
  else
    platform::RemoveFileAttribute(file_, kLengthAttribute);
}

void TPartialFile::Append(const char* data, std::size_t size) {
  if (!file_.Write(data, size)) Fail(TFileError::Action::Write, file_.Path());
  size_ += size;
  unflushed_ += size;
  if (unflushed_ >= kFlushHint) {
    file_.StartWriteBack(size_ - unflushed_, unflushed_);
    unflushed_ = 0;
  }
}

std::string TPartialFile::FirstBytes(std::size_t count) const {
  std::string bytes(count, '\0');
  bytes.resize(file_.ReadAt(0, bytes.data(), count).value_or(0));
  return bytes;
}

std::string TPartialFile::LastBytes(std::size_t count) const {
  const std::uint64_t from = size_ > count ? size_ - count : 0;
  std::string bytes(static_cast<std::size_t>(size_ - from), '\0');
  bytes.resize(file_.ReadAt(from, bytes.data(), bytes.size()).value_or(0));
  return bytes;
}

void TPartialFile::CommitTo(const std::filesystem::path& book, const std::string& url) {
  platform::SetFileAttribute(file_, OriginAttribute, url);
  if (!file_.Flush()) Fail(TFileError::Action::Write, book);
  // Renamed while still locked, so nobody takes the name for a partial
  // file of their own in between.
  if (!file_.RenameOver(book)) Fail(TFileError::Action::Create, book);
  gone_ = true;
  // Closed at once: Windows lets no other rename replace a file while it is
  // open, and another download of the book may be about to.
  file_.Close();
  platform::RemoveFileAttribute(book, WorkingFileAttribute);
  platform::RemoveFileAttribute(book, kValidatorAttribute);
  platform::RemoveFileAttribute(book, kLengthAttribute);
}

std::uint64_t TPartialFile::ReserveRest() {
  if (!length_ || *length_ <= size_ || file_.Reserve(*length_)) return 0;
  if (errno != ENOSPC) return 0;  // no way to set room aside: as before, the writes will tell
  // What the disk lacks for the rest, at least a byte: the reservation may
  // also need room the free space does not show (the file system's own).
  const std::uint64_t rest = *length_ - size_;
  const std::uint64_t free = platform::FreeSpace(file_.Path().parent_path()).value_or(0);
  return rest > free ? rest - free : 1;
}

void TPartialFile::ReleaseUnused() { file_.ReleaseUnused(); }

void TPartialFile::Clear() {
  Truncate();
  length_.reset();
  if (!resumable_) return;
  platform::RemoveFileAttribute(file_, OriginAttribute);
  platform::RemoveFileAttribute(file_, kValidatorAttribute);
  platform::RemoveFileAttribute(file_, kLengthAttribute);
}

void TPartialFile::Remove() {
  if (!gone_) platform::RemoveFile(file_.Path());
  gone_ = true;
}

void TPartialFile::Truncate() {
  if (!file_.Truncate()) Fail(TFileError::Action::Write, file_.Path());
  size_ = 0;
  unflushed_ = 0;
}

}  // namespace download
