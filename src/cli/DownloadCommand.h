#pragma once
// `download`: the chosen books' PDFs into the books folder, under the names
// the window gives them, skipping those already there.

#include <ostream>
#include <vector>

#include "CliContext.h"
#include "CliOptions.h"
#include "catalogue/BookTable.h"

namespace cli {

// Downloads records `chosen` of `books`, options.Jobs at once, or as many
// as the line takes: a line for each book on `out`, the summary on `notes`.
// Returns the exit status.
int RunDownload(const TBookTable& books, const std::vector<int>& chosen, const TCliOptions& options,
                const TCliContext& context, std::ostream& out, std::ostream& notes);

}  // namespace cli
