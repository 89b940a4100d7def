#pragma once
// The catalogue as the window has it: books.xl when it is there, otherwise
// an import from the service, kept in books.xl only when it is whole.

#include <ostream>
#include <string>

#include "CliContext.h"
#include "catalogue/BookTable.h"

namespace cli {

struct TCatalogueLoad {
  enum class TEnd { Ready, Failed, Interrupted };
  TEnd End = TEnd::Failed;
  std::string Problem;  // UTF-8, for Failed
};

// Fills `books`. An import says what it is doing on `notes`, and so does a
// save that fails: the books are there all the same, and the next run
// imports again.
TCatalogueLoad LoadCatalogue(TBookTable& books, const TCliContext& context, std::ostream& notes);

}  // namespace cli
