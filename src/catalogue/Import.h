#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "BookTable.h"
#include "CatalogueView.h"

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

// The address of the version file that names the catalogue's part files.
std::string VersionFileUrl(const std::string& catalogueHost);

// Fetches the service's catalogue into the table, from record 1 on, cleaning
// and listing each book as it is stored, up to MaxBooks. Ends with
// "读取完成" unless it failed: a failure leaves its text in status panel 2
// and the books stored so far, up to the fault, in the table and the list.
// The row count and the total are the caller's.
TImportOutcome ImportCatalogue(TBookTable& books, TCatalogueView& view, const std::string& catalogueHost,
                               const TFetchBody& fetchBody);
