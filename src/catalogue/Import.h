#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "BookTable.h"
#include "LoadEvents.h"

// Fetches a URL's body as it came, with at least `padding` spare bytes of
// capacity reserved behind it for the parser; nullopt when nothing could be
// read.
using TFetchBody = std::function<std::optional<std::string>(const std::string& url, std::size_t padding)>;

// How an import ended. Only the first two leave the whole catalogue, or as
// much of it as the table holds, in the table.
enum class TImportOutcome {
  Complete,      // every part file read
  StoppedAtCap,  // the table filled up before the last entry
  Failed,        // a file could not be fetched or read
};

struct TImportResult {
  TImportOutcome Outcome = TImportOutcome::Failed;
  // Why a failed import stopped, in GBK words a user can act on; empty
  // otherwise.
  std::string Problem;
  // The version file's bytes as they came, the catalogue's version: a later
  // refresh compares the service's to them. None when it could not be
  // fetched.
  std::optional<std::string> VersionFile;
};

// The address of the version file that names the catalogue's part files.
std::string VersionFileUrl(const std::string& catalogueHost);

// Fetches the service's catalogue into the table, from record 1 on, cleaning
// each book as it is stored and reporting it at once, up to MaxBooks. Every
// record stored has a title: an entry without one is left out, and a title
// the clean-up would empty is kept as it came. Its
// last activity is "读取完成" unless it failed: a failure leaves the books
// stored so far, up to the fault, in the table, and its activity where it
// was.
TImportResult ImportCatalogue(TBookTable& books, const std::string& catalogueHost, const TFetchBody& fetchBody,
                              const TLoadEvents& events);

// The same from a version file already fetched (nullopt: it could not be),
// fetched with simdjson::SIMDJSON_PADDING bytes of room behind it.
TImportResult ImportFromVersionFile(TBookTable& books, std::optional<std::string> versionFile,
                                    const TFetchBody& fetchBody, const TLoadEvents& events);
