#include "Leftovers.h"

#include <string_view>

#include "catalogue/CatalogueCache.h"
#include "files/FileNames.h"

namespace download {
namespace {

// books.xl and the files saved beside it.
bool IsCatalogue(std::string_view target) {
  return target == BooksFileName || target == MoreBooksFileName || target == VersionFileName;
}

// Book names end in ".pdf"; one cut to fit ends in the hash mark instead.
bool IsBook(std::string_view target) {
  if (target.ends_with(".pdf")) return true;
  const std::size_t mark = target.rfind('~');
  return mark != std::string_view::npos && target.size() - mark == 9;
}

}  // namespace

void RemoveAbandonedFiles(const std::filesystem::path& catalogueFolder, const std::filesystem::path& booksFolder) {
  RemoveAbandonedTemporaries(catalogueFolder, &IsCatalogue);
  RemoveAbandonedTemporaries(booksFolder, &IsBook);
}

}  // namespace download
