#pragma once
// `list`: the chosen books, one line each (index, title, edition, whether it
// is downloaded) with their count on `notes`, or as JSON for scripts.

#include <ostream>
#include <vector>

#include "catalogue/BookTable.h"
#include "catalogue/DataPlaces.h"

namespace cli {

void ListBooks(const TBookTable& books, const std::vector<int>& chosen, const TDataPlaces& places, bool json,
               std::ostream& out, std::ostream& notes);

}  // namespace cli
