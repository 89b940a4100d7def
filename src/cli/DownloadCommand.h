#pragma once
// `download`: the chosen books' PDFs into the books folder, under the names
// the window gives them, skipping those already there.

#include <ostream>
#include <vector>

#include "CliContext.h"
#include "CliOptions.h"
#include "catalogue/BookTable.h"

namespace cli {

// Downloads records `chosen` of `books`, at most options.Jobs at once, and
// ends with a summary. Returns the exit status.
int RunDownload(const TBookTable& books, const std::vector<int>& chosen, const TCliOptions& options,
                const TCliContext& context, std::ostream& out);

}  // namespace cli
