#include "AtomicFile.h"

#include <cerrno>
#include <string>

#include "FileAttributes.h"
#include "FileError.h"
#include "FileNames.h"

// Locked until it is renamed or removed: a start of the program that clears
// away abandoned temporaries leaves this one alone.
TAtomicFile::TAtomicFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(OpenTemporaryFor(target_).File) {}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Write(const void* data, std::size_t size) {
  if (!temporary_.Write(data, size)) throw TFileError(TFileError::Action::Write, target_, errno);
  // Let the disk start on these bytes now, while more arrive, so the flush
  // in Commit has only the last of them left to wait for.
  temporary_.StartWriteBack(written_, size);
  written_ += size;
}

void TAtomicFile::Commit() {
  if (!temporary_.Flush()) throw TFileError(TFileError::Action::Write, target_, errno);
  // Renamed while still open, so the lock covers it until it has its name.
  if (!temporary_.RenameOver(target_)) throw TFileError(TFileError::Action::Create, target_, errno);
  committed_ = true;
  // A finished file is no working file of the program's any more.
  platform::RemoveFileAttribute(temporary_, WorkingFileAttribute);
  if (!temporary_.Close()) throw TFileError(TFileError::Action::Write, target_, errno);
}

void TAtomicFile::Discard() noexcept {
  if (committed_ || !temporary_.IsOpen()) return;
  temporary_.Close();
  platform::RemoveFile(temporary_.Path());
}
