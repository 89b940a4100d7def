#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/Files.h"

// Writes a file so that the target name only ever names a complete file: the
// bytes go to a temporary file beside it, which `Commit` flushes to disk and
// renames over the target. A file that is never committed disappears; one
// whose writer was killed is left for RemoveAbandonedTemporaries.
class TAtomicFile {
 public:
  explicit TAtomicFile(std::filesystem::path target);  // throws TFileError
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(const void* data, std::size_t size);  // throws TFileError
  void Commit();                                   // throws TFileError

 private:
  void Discard() noexcept;

  std::filesystem::path target_;
  platform::TFile temporary_;
  std::uint64_t written_ = 0;
  bool committed_ = false;
};
