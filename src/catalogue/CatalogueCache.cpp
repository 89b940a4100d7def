/*
 * Keeps the book table on disk beside the raw bytes of its version file, whose presence vouches
 * for the table; loading hands those bytes back unparsed.
 */
#include "CatalogueCache.h"

#include <cerrno>

#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "platform/Files.h"

void SaveCatalogue(const TBookTable& books, const std::optional<std::string>& versionFile, const TDataPlaces& places) {
  MakeCatalogueFolder(places);
  const std::filesystem::path version = places.CatalogueFolder / VersionFileName;
  // ENOENT is normal on a first save; any other failure stops here, with the old books.xl still
  // untouched.
  if (!platform::RemoveFile(version) && errno != ENOENT) throw TFileError(TFileError::Action::Remove, version, errno);
  SaveBooks(books, places.CatalogueFolder / BooksFileName);
  if (!versionFile) return;
  TAtomicFile file(version);
  file.Write(versionFile->data(), versionFile->size());
  file.Commit();
}

std::optional<std::string> LoadVersionFile(const std::filesystem::path& catalogueFolder) {
  const std::filesystem::path version = catalogueFolder / VersionFileName;
  const platform::TFile file = platform::TFile::Open(version, platform::TOpen::Read);
  if (!file.IsOpen()) {
    if (errno == ENOENT) return std::nullopt;
    throw TFileError(TFileError::Action::Open, version, errno);
  }
  std::string bytes;
  char block[4096];
  for (;;) {
    // The bytes gathered so far give the next offset, so a short read loses nothing: 5000 bytes
    // can come as 4096, then 904, then 0.
    const std::optional<std::size_t> n = file.ReadAt(bytes.size(), block, sizeof block);
    if (!n) throw TFileError(TFileError::Action::Open, version, errno);
    if (*n == 0) break;
    bytes.append(block, *n);
  }
  return bytes;
}
