#pragma once
#include <cstddef>
#include <filesystem>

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
  std::filesystem::path temporary_;
  int fd_ = -1;
  long long written_ = 0;
};
