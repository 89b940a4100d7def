#pragma once
// Finding books by a text in their titles, within what the filter lists,
// and stepping from one found row to the next.

#include <string_view>
#include <vector>

#include "BookTable.h"
#include "Filter.h"

// The record indices, in table order, of the books that pass `selection`
// and whose title holds `text` (GBK, gbk::HoldsText); with an empty text,
// every book that passes.
std::vector<int> FindBooks(const TBookTable& books, const TFilterSelection& selection, std::string_view text);

enum class TFindStep {
  Here,      // the current row when it is found, else the next found one
  Next,      // the found row after the current one
  Previous,  // the found row before the current one
};

// The row to go to among `foundRows` (ascending) from row `current`,
// wrapping round at either end; 0 when nothing is found.
int FoundRow(const std::vector<int>& foundRows, int current, TFindStep step);
