/*
 * Narrows the filter's result by title, and steps through sorted rows by binary search. The
 * current row need not be a found one, as after a new search.
 */
#include "TitleSearch.h"

#include <algorithm>

#include "text/GbkText.h"

std::vector<int> FindBooks(const TBookTable& books, const TFilterSelection& selection, std::string_view text) {
  std::vector<int> found = FilterBooks(books, selection);
  if (!text.empty()) std::erase_if(found, [&](int n) { return !gbk::HoldsText(books[n].Title.View(), text); });
  return found;
}

int FoundRow(const std::vector<int>& foundRows, int current, TFindStep step) {
  if (foundRows.empty()) return 0;
  switch (step) {
    case TFindStep::Here: {
      const auto at = std::lower_bound(foundRows.begin(), foundRows.end(), current);
      // With rows 2, 5 and 9, Here from 6 gives 9, and from 10 wraps to 2.
      return at == foundRows.end() ? foundRows.front() : *at;
    }
    case TFindStep::Next: {
      const auto after = std::upper_bound(foundRows.begin(), foundRows.end(), current);
      return after == foundRows.end() ? foundRows.front() : *after;
    }
    case TFindStep::Previous: {
      // The first row not below the current one; the one before it is the answer. From 5 in 2, 5,
      // 9 that is 2, and from 2 it wraps to 9.
      const auto at = std::lower_bound(foundRows.begin(), foundRows.end(), current);
      return at == foundRows.begin() ? foundRows.back() : *std::prev(at);
    }
  }
  return 0;
}
