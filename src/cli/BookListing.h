#pragma once
// `list`: the chosen books, one line each (index, title, edition, whether it
// is downloaded) with their count on `notes`, or as JSON for scripts. A
// book's file found under a name it had in an earlier catalogue is given
// its current name on the way.

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/BookTable.h"
#include "catalogue/DataPlaces.h"

namespace cli {

void ListBooks(const TBookTable& books, const std::vector<int>& chosen, const TDataPlaces& places, bool json,
               std::ostream& out, std::ostream& notes);

}  // namespace cli
