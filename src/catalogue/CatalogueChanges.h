#pragma once
// What a new catalogue changed against the one it replaces, book by book
// (a book is its id: records with one id are one book listed twice).

#include <string>

#include "BookTable.h"

struct TCatalogueChanges {
  int Added = 0;    // books the new catalogue has and the old one had not
  int Renamed = 0;  // books both have, whose title or edition changed
  int Removed = 0;  // books the old catalogue had and the new one has not
  bool operator==(const TCatalogueChanges&) const = default;
};

// Over records 1 to BookCount of each.
TCatalogueChanges CompareCatalogues(const TBookTable& before, const TBookTable& after);

// GBK: "书目已更新：新增 12 本，改名 3 本，删去 2 本".
std::string CatalogueChangesText(const TCatalogueChanges& changes);
