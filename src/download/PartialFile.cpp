#include "PartialFile.h"

#include <cerrno>
#include <cstdio>

#include "files/FileError.h"
#include "files/FileNames.h"
#include "platform/FileAttributes.h"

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
  return book.parent_path() / platform::PathOfName(FitFileName(book.filename().string(), ".part"));
}

std::unique_ptr<TPartialFile> TPartialFile::OpenFor(const std::filesystem::path& book) {
  const std::filesystem::path partial = PartialPathOf(book);
  // Appends land at the end whatever was cut off before, without a seek per
  // block: a block is only 8 KB, and a system call costs.
  platform::TFile file = platform::TFile::Open(partial, platform::TOpen::AppendAlways);
  if (!file.IsOpen()) Fail(TFileError::Action::Create, partial);
  if (file.TryLock()) {
    const std::uint64_t size = file.Size().value_or(0);
    std::unique_ptr<TPartialFile> partialFile(new TPartialFile(std::move(file), true));
    partialFile->size_ = size;
    return partialFile;
  }
  return std::unique_ptr<TPartialFile>(new TPartialFile(OpenTemporaryFor(book), false));
}

TPartialFile::TPartialFile(platform::TFile file, bool resumable) : file_(std::move(file)), resumable_(resumable) {}

// Removed while still open and locked, so nobody takes the name up in
// between.
TPartialFile::~TPartialFile() {
  if (!resumable_ && !gone_) platform::RemoveFile(file_.Path());
}

std::optional<TResumePoint> TPartialFile::ResumeFrom(const std::string& url) const {
  if (!resumable_ || size_ == 0 || platform::FileAttribute(file_, kOriginAttribute) != url) return std::nullopt;
  std::string validator = platform::FileAttribute(file_, kValidatorAttribute);
  if (validator.empty()) return std::nullopt;
  return TResumePoint{size_, std::move(validator)};
}

void TPartialFile::StartOver(const std::string& url, const std::string& validator) {
  Truncate();
  if (!resumable_) return;
  // A file system without extended attributes cannot keep a validator: its
  // partial files are then never continued, which is safe.
  platform::SetFileAttribute(file_, kOriginAttribute, url);
  if (validator.empty())
    platform::RemoveFileAttribute(file_, kValidatorAttribute);
  else
    platform::SetFileAttribute(file_, kValidatorAttribute, validator);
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

void TPartialFile::CommitTo(const std::filesystem::path& book) {
  if (resumable_) platform::RemoveFileAttribute(file_, kValidatorAttribute);
  if (!file_.Flush()) Fail(TFileError::Action::Write, book);
  // Renamed while still locked, so nobody takes the name for a partial
  // file of their own in between.
  if (!platform::RenameOver(file_.Path(), book)) Fail(TFileError::Action::Create, book);
  gone_ = true;
  // Closed at once: Windows lets no other rename replace a file while it is
  // open, and another download of the book may be about to.
  file_.Close();
}

void TPartialFile::Clear() {
  Truncate();
  if (!resumable_) return;
  platform::RemoveFileAttribute(file_, kOriginAttribute);
  platform::RemoveFileAttribute(file_, kValidatorAttribute);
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
