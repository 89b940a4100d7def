#pragma once
// What the user asked for on the command line, checked as far as it can be
// without the catalogue.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "BookChoice.h"
#include "download/BatchPace.h"

namespace cli {

inline constexpr int MaxJobs = download::MostPace;

struct TCliOptions {
  enum class TCommand { List, Download, Refresh };
  TCommand Command = TCommand::List;
  TBookQuery Query;
  std::vector<int> Indices;  // download INDEX...: these records, in this order
  bool Json = false;
  // Books at once, fixed; none: as many as the line takes (the batch's own
  // pace).
  std::optional<int> Jobs;
  bool DryRun = false;
  // Refresh the catalogue before the command's own work (always so for
  // Refresh, which has no other).
  bool Refresh = false;
};

// --help: the text to print, in the usual form.
struct THelpRequest {
  std::string Text;
};

// Arguments that make no sense: one line that says why, in UTF-8.
struct TArgumentError {
  std::string Message;
};

using TParsedArguments = std::variant<TCliOptions, THelpRequest, TArgumentError>;

TParsedArguments ParseCliArguments(int argc, const char* const* argv);

}  // namespace cli
