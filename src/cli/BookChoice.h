#pragma once
// Which books a command works on: the window's three filter tests, chosen
// by the names of the drop-down items, and a search in the titles.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/BookTable.h"
#include "catalogue/Filter.h"

namespace cli {

struct TBookQuery {
  TFilterSelection Filter;
  std::string Search;  // GBK; empty for no title test
};

// The position of the item called `name` (UTF-8) in a filter list, the
// first one when two share it.
std::optional<int> ItemNamed(std::span<const std::string_view> items, std::string_view name);

// The record indices of the books that pass, in table order: the rows the
// window's filter lists, less those whose title lacks the search text.
std::vector<int> ChooseBooks(const TBookTable& books, const TBookQuery& query);

}  // namespace cli
