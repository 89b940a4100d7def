/*
 * Counts the differences between two catalogues by building an id map of each and looking every id
 * of one up in the other. With ids A and B before, B and C after, one book is added and one
 * removed.
 */
#include "CatalogueChanges.h"

#include <string_view>
#include <unordered_map>

#include "text/CodePage.h"

namespace {

struct TShown {
  std::string_view Title, Edition;
};

// Each book's first record, by id.
std::unordered_map<std::string_view, TShown> BooksById(const TBookTable& books) {
  // Keys and values are views, so the table must outlive the map and stay unchanged meanwhile.
  std::unordered_map<std::string_view, TShown> byId;
  // A negative count would turn into a huge size in the cast.
  byId.reserve(static_cast<std::size_t>(std::max(books.BookCount, 0)));
  for (int n = 1; n <= std::min(books.BookCount, books.Records()); ++n)
    byId.try_emplace(books[n].Id.View(), TShown{books[n].Title.View(), books[n].Edition.View()});
  return byId;
}

}  // namespace

TCatalogueChanges CompareCatalogues(const TBookTable& before, const TBookTable& after) {
  const auto old = BooksById(before);
  const auto now = BooksById(after);
  TCatalogueChanges changes;
  for (const auto& [id, shown] : now) {
    const auto was = old.find(id);
    if (was == old.end())
      ++changes.Added;
    else if (was->second.Title != shown.Title || was->second.Edition != shown.Edition)
      ++changes.Renamed;
  }
  for (const auto& [id, shown] : old) changes.Removed += now.contains(id) ? 0 : 1;
  return changes;
}

std::string CatalogueChangesText(const TCatalogueChanges& changes) {
  return gbk::Literal("书目已更新：新增 ") + std::to_string(changes.Added) + gbk::Literal(" 本，改名 ") +
         std::to_string(changes.Renamed) + gbk::Literal(" 本，删去 ") + std::to_string(changes.Removed) +
         gbk::Literal(" 本");
}
