#pragma once
// books.xl and, beside it, the version file of the catalogue it holds: the
// service's data_version.json as it came. books.xl has no room for a
// version, and a refresh needs to know whether the service's catalogue is
// still the one the cache was made from.
//
// The window and the companion may save the cache at the same time (a
// `refresh` while the window is open): every save runs under one lock on
// the catalogue folder (TCatalogueLock), so no two saves interleave their
// steps, and a window that keeps the cache's stamp (TCacheStamp) from its
// last read or write can tell at its close whether another program saved
// a newer catalogue since, and leave it alone (SaveCatalogueUnlessNewer).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BookTable.h"
#include "DataPlaces.h"
#include "platform/Files.h"

inline constexpr const char* BooksFileName = "books.xl";
inline constexpr const char* VersionFileName = "books.xl.version";

// The cache's files that a stamp covers, besides the version file.
std::vector<std::string> CacheFileNames();

// What the cache on disk is at one moment: the version file's bytes and,
// for each of the cache's files, its size and modification time. Two
// stamps differ when a save came between them.
struct TCacheStamp {
  struct TFileStamp {
    std::string Name;
    std::optional<std::uint64_t> Size;     // none: no such file
    std::optional<std::int64_t> Modified;  // in the file system's clock's ticks
    bool operator==(const TFileStamp&) const = default;
  };
  std::optional<std::string> VersionFile;  // none: no version file
  std::vector<TFileStamp> Files;           // CacheFileNames' files, in order

  bool operator==(const TCacheStamp&) const = default;
};

// The stamp of the cache in `catalogueFolder` now, as far as it can be
// read (an unreadable version file counts as none).
TCacheStamp ReadCacheStamp(const std::filesystem::path& catalogueFolder);

// The lock every save of the cache takes, held for as long as the object
// lives: on the catalogue folder (made when missing). A second taker, in
// this or another program, waits. Throws TFileError naming books.xl.
class TCatalogueLock {
 public:
  explicit TCatalogueLock(const TDataPlaces& places);

 private:
  platform::TFolderLock lock_;
};

// Saves `books` as books.xl in the catalogue folder, made when missing, with
// `versionFile`, the version file the table came from, under the
// TCatalogueLock. A table of unknown version gets none: a cache without one
// is never taken for current. The old version file goes first and the new
// one comes last, so that at no moment, a killed save or a failed one
// included, does a version file stand beside a books.xl it does not belong
// to. Returns the stamp of what it wrote, for the caller to keep. Throws
// TFileError.
TCacheStamp SaveCatalogue(const TBookTable& books, const std::optional<std::string>& versionFile,
                          const TDataPlaces& places);

// A window's save at its close, under the one lock: when the cache on disk
// still is `lastSeen` (the stamp of the window's last read or write of
// it), or is gone, or `tableIsNewer` (the window's table came from a
// refresh or an import since), it saves; otherwise another program saved a
// newer catalogue meanwhile, and it is left as it is.
struct TGuardedSave {
  bool Saved = false;
  TCacheStamp Stamp;  // of the cache on disk afterwards
};
TGuardedSave SaveCatalogueUnlessNewer(const TBookTable& books, const std::optional<std::string>& versionFile,
                                      const TDataPlaces& places, const TCacheStamp& lastSeen, bool tableIsNewer);

// The version file beside books.xl in `catalogueFolder`; nullopt when there
// is none. Throws TFileError when it is there but cannot be read.
std::optional<std::string> LoadVersionFile(const std::filesystem::path& catalogueFolder);
