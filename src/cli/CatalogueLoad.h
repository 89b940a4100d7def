#pragma once
// The catalogue as the window has it: books.xl when it is there, otherwise
// an import from the service, kept in books.xl only when it is whole; and,
// when asked, a refresh that replaces it with the service's newer one.

#include <ostream>
#include <string>

#include "CliContext.h"
#include "catalogue/BookTable.h"

namespace cli {

struct TCatalogueLoad {
  enum class TEnd {
    Ready,
    Stale,  // the catalogue of books.xl, whose refresh failed: Problem says why
    Failed,
    Interrupted,
  };
  TEnd End = TEnd::Failed;
  std::string Problem;  // UTF-8, for Stale and Failed
  // Ready, but books.xl could not be written: the next run imports again,
  // or refreshes again.
  bool Unsaved = false;
};

// Fills `books`. With `refresh`, a catalogue from books.xl is then compared
// with the service's and replaced, in `books` and in books.xl, when the
// service has a new one; a refresh that fails leaves both as they were
// (Stale), the books of books.xl still in `books` for whoever can use them. An
// import or a refresh says what it is doing on `notes`, and so does a save
// that fails: the books are there all the same.
TCatalogueLoad LoadCatalogue(TBookTable& books, const TCliContext& context, std::ostream& notes, bool refresh = false);

}  // namespace cli
