#pragma once
// The catalogue fetched again on request: the service's version file is
// compared with the one the catalogue in use came from, and only a new one
// is imported, into a table of its own, so the catalogue in use stays whole
// and usable whatever becomes of the refresh.

#include <memory>
#include <optional>
#include <string>

#include "BookTable.h"
#include "CatalogueChanges.h"
#include "Import.h"
#include "LoadEvents.h"

struct TRefreshResult {
  enum class TEnd {
    Current,   // the service's version file is the one the catalogue came from
    Replaced,  // a new catalogue, whole, in Books
    Failed,    // nothing to replace the catalogue in use with; Problem says why
  };
  TEnd End = TEnd::Failed;
  std::unique_ptr<TBookTable> Books;       // Replaced: the new catalogue
  std::optional<std::string> VersionFile;  // Replaced: the version file it came from
  TCatalogueChanges Changes;               // Replaced: against the catalogue in use
  bool OverLimit = false;                  // Replaced: the service has more than BookLimit books
  std::string Problem;                     // Failed: why, in GBK
  TFetchFailure Failure;                   // Failed: the file that failed, and why, when known
};

// Fetches the version file; when it is byte for byte `currentVersion`,
// nothing more is fetched. Otherwise imports the catalogue it names into a
// new table, reporting the import's activities but none of its books, which
// belong to no list yet. Only an import that read every part file or
// stopped at BookLimit, and stored a book at all, replaces a catalogue: an
// empty one is more likely the service's fault than its new term. Without
// `currentVersion` (a cache kept without its version file, a truncated one,
// a failed first import) the catalogue in use is never current. Its first
// activity is "检查书目更新 ...", its last "书目已是最新", what changed against
// `current` (CatalogueChangesText, and OverLimitText after it when the
// import stopped there) or "更新失败：" and the problem.
TRefreshResult RefreshCatalogue(const std::optional<std::string>& currentVersion, const TBookTable& current,
                                const std::string& catalogueHost, const TFetchBody& fetchBody,
                                const TLoadEvents& events);
