#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "BookTable.h"
#include "CatalogueCache.h"
#include "Import.h"
#include "LoadEvents.h"

// How the start-up load went.
struct TStartupLoad {
  bool FromCache = false;  // books.xl was there; otherwise the service was asked
  TImportOutcome Outcome = TImportOutcome::Failed;
  int Count = 0;        // the table's BookCount afterwards
  std::string Problem;  // GBK, why a failed import stopped
  // The version file the table came from: the one kept beside books.xl, or
  // the import's. None when unknown, as for a cache kept without one.
  std::optional<std::string> VersionFile;

  // The load reached its normal end, with a whole catalogue in the table:
  // the file's, or an import's that read every part file or filled the
  // table. Only such a catalogue is worth keeping in books.xl.
  bool Whole() const { return Outcome != TImportOutcome::Failed; }
};

using TImportRun = std::function<TImportResult(const TLoadEvents& events)>;

// Fills the table once at start: from books.xl in `programFolder` when it
// is there, with the version file beside it, reporting "加载数据中 ...",
// every record up to the first empty title and "加载完成"; otherwise through
// `importCatalogue`, which fetches the catalogue and reports as it goes.
TStartupLoad RunStartupLoad(TBookTable& books, const std::filesystem::path& programFolder,
                            const TImportRun& importCatalogue, const TLoadEvents& events);
