#pragma once
// Where the program keeps its files: the catalogue cache and the downloaded
// books. The window and the command-line companion use the same places.

#include <filesystem>

struct TDataPlaces {
  std::filesystem::path CatalogueFolder;  // books.xl lies here
  std::filesystem::path BooksFolder;      // the downloaded PDFs
};

// The places for a program whose executable lies in `programFolder`: books.xl
// beside it and the books in its "assets" folder.
TDataPlaces DataPlacesFor(const std::filesystem::path& programFolder);
