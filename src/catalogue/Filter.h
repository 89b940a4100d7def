#pragma once
#include <string>

#include "BookTable.h"
#include "CatalogueView.h"

// The three selections of the filter lists. Texts are the selected items'
// texts in GBK; an index of 0 switches that test off.
struct TFilterSelection {
  int Stage = 0;
  int Subject = 0;
  std::string SubjectText;
  int Edition = 0;
  std::string EditionText;
};

// Lists, from row 1 on, every book of records 1..BookCount that passes all
// three tests, with its record index in the index column; then sets the row
// count and "当前 %d" in status panel 1. Returns the number listed.
int FilterBooks(const TBookTable& books, const TFilterSelection& selection, TCatalogueView& view);
