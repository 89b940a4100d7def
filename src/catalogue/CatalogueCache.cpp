/*
 * Replaces, reads and fingerprints the cache on disk. Both saving functions take the folder lock,
 * let WriteCache do the file work and read a fresh stamp before the lock goes. That stamp is what
 * a caller hands back later as `lastSeen`, so one save's result feeds the next one's check.
 * WriteCache takes no lock itself and relies on its caller for it.
 */
#include "CatalogueCache.h"

#include <cerrno>

#include "files/AtomicFile.h"
#include "files/FileError.h"

namespace {

// The save itself, for a caller that holds the lock.
void WriteCache(const TBookTable& books, const std::optional<std::string>& versionFile, const TDataPlaces& places) {
  const std::filesystem::path version = places.CatalogueFolder / VersionFileName;
  // A version file that was never there is fine; any other failure stops the save before books.xl
  // is touched.
  if (!platform::RemoveFile(version) && errno != ENOENT) throw TFileError(TFileError::Action::Remove, version, errno);
  SaveBooks(books, places.CatalogueFolder / BooksFileName);
  if (!versionFile) return;
  TAtomicFile file(version);
  file.Write(versionFile->data(), versionFile->size());
  file.Commit();
}

}  // namespace

std::vector<std::string> CacheFileNames() { return {BooksFileName}; }

TCacheStamp ReadCacheStamp(const std::filesystem::path& catalogueFolder) {
  TCacheStamp stamp;
  try {
    stamp.VersionFile = LoadVersionFile(catalogueFolder);
  } catch (const TFileError&) {  // NOLINT(bugprone-empty-catch): unreadable counts as none, as a load takes it
  }
  for (const std::string& name : CacheFileNames()) {
    TCacheStamp::TFileStamp file{name, {}, {}};
    std::error_code sizeError, timeError;
    const std::filesystem::path path = catalogueFolder / name;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    const auto modified = std::filesystem::last_write_time(path, timeError);
    // A file that cannot be measured keeps an empty field instead of failing the stamp, so a
    // missing books.xl still gives one that compares.
    if (!sizeError) file.Size = size;
    if (!timeError) file.Modified = modified.time_since_epoch().count();
    stamp.Files.push_back(std::move(file));
  }
  return stamp;
}

TCatalogueLock::TCatalogueLock(const TDataPlaces& places)
    : lock_([&] {
        // The folder has to exist before it can be locked, which on a first save it may not.
        MakeCatalogueFolder(places);
        platform::TFolderLock lock = platform::TFolderLock::Take(places.CatalogueFolder);
        if (!lock.Held()) throw TFileError(TFileError::Action::Open, places.CatalogueFolder / BooksFileName, errno);
        return lock;
      }()) {}

TCacheStamp SaveCatalogue(const TBookTable& books, const std::optional<std::string>& versionFile,
                          const TDataPlaces& places) {
  const TCatalogueLock lock(places);
  WriteCache(books, versionFile, places);
  // Read while the lock is held, so that another program's save cannot slip into the stamp.
  return ReadCacheStamp(places.CatalogueFolder);
}

TGuardedSave SaveCatalogueUnlessNewer(const TBookTable& books, const std::optional<std::string>& versionFile,
                                      const TDataPlaces& places, const TCacheStamp& lastSeen, bool tableIsNewer) {
  const TCatalogueLock lock(places);
  TGuardedSave result;
  // A cache removed meanwhile (a user starting over) is no newer catalogue:
  // the window's takes its place.
  const TCacheStamp now = ReadCacheStamp(places.CatalogueFolder);
  // The front entry is books.xl, the first of CacheFileNames.
  const bool noCache = !now.Files.empty() && !now.Files.front().Size;
  if (tableIsNewer || noCache || now == lastSeen) {
    WriteCache(books, versionFile, places);
    result.Saved = true;
  }
  result.Stamp = ReadCacheStamp(places.CatalogueFolder);
  return result;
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
    // Reads on from the bytes gathered so far until a read yields nothing: 5000 bytes may come as
    // 4096, then 904, then 0.
    const std::optional<std::size_t> n = file.ReadAt(bytes.size(), block, sizeof block);
    if (!n) throw TFileError(TFileError::Action::Open, version, errno);
    if (*n == 0) break;
    bytes.append(block, *n);
  }
  return bytes;
}
