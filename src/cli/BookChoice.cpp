/*
 * Turns drop-down item names into positions, positions into a filter selection, and a selection
 * with a search text into record indices. The item lists are UTF-8 while the selection carries
 * GBK, so the texts are converted on the way.
 */
#include "BookChoice.h"

#include "catalogue/FilterItems.h"
#include "catalogue/TitleSearch.h"
#include "text/CodePage.h"

namespace cli {
namespace {

// `item` must be a position within the list, such as ItemNamed returns; it is not checked.
std::string ItemText(std::span<const std::string_view> items, int item) {
  return gbk::Literal(items[static_cast<std::size_t>(item)]);
}

}  // namespace

std::optional<int> ItemNamed(std::span<const std::string_view> items, std::string_view name) {
  // The name must match exactly, byte for byte.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

TFilterSelection SelectItems(int stage, int subject, int edition) {
  TFilterSelection selection;
  selection.Stage = stage;
  selection.Subject = subject;
  selection.SubjectText = ItemText(filter_items::Subjects(), subject);
  selection.Edition = edition;
  selection.EditionText = ItemText(filter_items::Editions(), edition);
  return selection;
}

std::vector<int> ChooseBooks(const TBookTable& books, const TBookQuery& query) {
  return FindBooks(books, query.Filter, query.Search);
}

}  // namespace cli
