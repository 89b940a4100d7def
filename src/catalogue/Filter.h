#pragma once
#include <string>
#include <vector>

#include "BookTable.h"

// The three selections of the filter lists. Texts are the selected items'
// texts in GBK; an index of 0 switches that test off.
struct TFilterSelection {
  int Stage = 0;
  int Subject = 0;
  std::string SubjectText;
  int Edition = 0;
  std::string EditionText;

  bool operator==(const TFilterSelection&) const = default;
};

// The record indices, in table order, of the books of records 1..BookCount
// that pass all three tests.
std::vector<int> FilterBooks(const TBookTable& books, const TFilterSelection& selection);
