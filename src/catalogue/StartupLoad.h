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
  int Count = 0;  // the table's BookCount afterwards
  // From the cache: books.xl's records all hold books, and no books.xl.more
  // continues it (a copy of the program that kept no more than books.xl
  // holds saved it, or a save stopped between the two files). The books
  // may be the first of a larger catalogue: it is never taken for current
  // or saved again, and a refresh imports.
  bool Truncated = false;
  std::string Problem;  // GBK, why a failed import stopped
  // Where a failed import's fetch failed, and why, when the fetch says.
  TFetchFailure Failure;
  // The version file the table came from: the one kept beside books.xl, or
  // the import's. None when unknown, as for a cache kept without one, or
  // a truncated one.
  std::optional<std::string> VersionFile;

  // The load reached its normal end, with a whole catalogue in the table:
  // the file's, or an import's that read every part file or stopped at the
  // BookLimit; the first books of one when Truncated.
  bool Whole() const { return Outcome != TImportOutcome::Failed; }
  // A catalogue worth keeping in the cache as it is.
  bool WorthSaving() const { return Whole() && !Truncated; }
};

// The activity a truncated cache's load ends with.
std::string TruncatedCacheText();

using TImportRun = std::function<TImportResult(const TLoadEvents& events)>;

// Fills the table once at start: from books.xl in `programFolder` when it
// is there, with books.xl.more when that continues it and the version file
// beside them, reporting "加载数据中 ...", every record up to the first empty
// title and "加载完成" (TruncatedCacheText when Truncated); otherwise through
// `importCatalogue`, which fetches the catalogue and reports as it goes.
TStartupLoad RunStartupLoad(TBookTable& books, const std::filesystem::path& programFolder,
                            const TImportRun& importCatalogue, const TLoadEvents& events);
