#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "BookTable.h"
#include "LoadEvents.h"

// What a fetch of one of the catalogue's files gave: its body as it came,
// with at least the padding asked for of spare capacity behind it for the
// parser; or none, and why when the fetch could tell.
struct TFetchedFile {
  std::optional<std::string> Body;
  std::string Failure;  // GBK, in the words a download's failure has
};

using TFetchBody = std::function<TFetchedFile(const std::string& url, std::size_t padding)>;

// Where and why a catalogue's file let an import down.
struct TFetchFailure {
  std::string Cause;  // GBK: the fetch's words, or that the file cannot be read
  std::string Url;    // GBK, as the catalogue names it
  // GBK, for a message: the cause and the address ("服务器证书无效 https://…");
  // empty when nothing failed.
  std::string Text() const { return Cause.empty() ? std::string() : Cause + " " + Url; }
  bool operator==(const TFetchFailure&) const = default;
};

// How an import ended. Only the first two leave the whole catalogue, or as
// much of it as the table takes, in the table.
enum class TImportOutcome {
  Complete,      // every part file read
  StoppedAtCap,  // more than BookLimit books: the first BookLimit are kept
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
  // A failed import's file, and what became of it.
  TFetchFailure Failure;
};

// The address of the version file that names the catalogue's part files.
std::string VersionFileUrl(const std::string& catalogueHost);

// What a file that came but is no catalogue data is said to be (GBK).
std::string UnreadableFileText();
// What an import that stopped at BookLimit says last (GBK).
std::string OverLimitText();

// Fetches the service's catalogue into the table, from record 1 on, cleaning
// each book as it is stored and reporting it at once, growing the table as
// it goes, up to BookLimit books. Every record stored has a title: an entry
// without one is left out, and a title the clean-up would empty is kept as
// it came. Its last activity is "读取完成", or OverLimitText when it
// stopped there, unless it failed: a failure leaves the books stored so
// far, up to the fault, in the table, and its activity where it was.
TImportResult ImportCatalogue(TBookTable& books, const std::string& catalogueHost, const TFetchBody& fetchBody,
                              const TLoadEvents& events);

// The same from a version file already fetched from `versionUrl` (with
// simdjson::SIMDJSON_PADDING bytes of room behind it).
TImportResult ImportFromVersionFile(TBookTable& books, const std::string& versionUrl, TFetchedFile versionFile,
                                    const TFetchBody& fetchBody, const TLoadEvents& events);
