#pragma once
// The companion's commands, from the arguments to the exit status.

#include <ostream>

#include "CliContext.h"

namespace cli {

// Runs `list`, `download` or `refresh` as the arguments say: the rows (books, or each
// download's lines) or the JSON on `out`; summaries, notes, a bad argument
// or a failure on `err`. Returns the exit status.
int RunCli(int argc, const char* const* argv, const TCliContext& context, std::ostream& out, std::ostream& err);

}  // namespace cli
