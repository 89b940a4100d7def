#pragma once
#include <filesystem>
#include <functional>

#include "BookTable.h"
#include "CatalogueView.h"
#include "Import.h"

inline constexpr const char* BooksFileName = "books.xl";

// Fills the table and the book list once at start: from books.xl in
// `programFolder` when it is there, otherwise through `importCatalogue`,
// which fetches the catalogue and says how that ended. Ends by sizing the
// list and showing "总数 %d" in status panel 1, unless the import failed.
// Returns whether the table holds a whole catalogue, the only kind worth
// keeping in books.xl: the file's, or an import's that read every part file
// or filled the table.
bool RunStartupLoad(TBookTable& books, TCatalogueView& view, const std::filesystem::path& programFolder,
                    const std::function<TImportOutcome()>& importCatalogue);

// Writes row n of the list for record n: title, edition, and n in the index
// column.
void ListBook(const TBookTable& books, TCatalogueView& view, int n);
