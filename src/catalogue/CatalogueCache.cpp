#include "CatalogueCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/AtomicFile.h"
#include "files/FileError.h"

void SaveCatalogue(const TBookTable& books, const std::optional<std::string>& versionFile, const TDataPlaces& places) {
  MakeCatalogueFolder(places);
  const std::filesystem::path version = places.CatalogueFolder / VersionFileName;
  if (::unlink(version.c_str()) != 0 && errno != ENOENT) throw TFileError(TFileError::Action::Remove, version, errno);
  SaveBooks(books, places.CatalogueFolder / BooksFileName);
  if (!versionFile) return;
  TAtomicFile file(version);
  file.Write(versionFile->data(), versionFile->size());
  file.Commit();
}

std::optional<std::string> LoadVersionFile(const std::filesystem::path& catalogueFolder) {
  const std::filesystem::path version = catalogueFolder / VersionFileName;
  const int fd = ::open(version.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw TFileError(TFileError::Action::Open, version, errno);
  }
  std::string bytes;
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw TFileError(TFileError::Action::Open, version, error);
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}
