/*
 * Looks up filter items by exact name, byte for byte, and leaves the book tests to the catalogue's
 * search that takes the window's filter.
 */
#include "BookChoice.h"

#include "catalogue/TitleSearch.h"

namespace cli {
std::optional<int> ItemNamed(std::span<const std::string_view> items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

std::vector<int> ChooseBooks(const TBookTable& books, const TBookQuery& query) {
  return FindBooks(books, query.Filter, query.Search);
}

}  // namespace cli
