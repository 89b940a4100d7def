#pragma once
// books.xl and, beside it, the version file of the catalogue it holds: the
// service's data_version.json as it came. books.xl has no room for a
// version, and a refresh needs to know whether the service's catalogue is
// still the one the cache was made from.

#include <filesystem>
#include <optional>
#include <string>

#include "BookTable.h"
#include "DataPlaces.h"

inline constexpr const char* BooksFileName = "books.xl";
inline constexpr const char* VersionFileName = "books.xl.version";

// Saves `books` as books.xl in the catalogue folder, made when missing, with
// `versionFile`, the version file the table came from. A table of unknown
// version gets none: a cache without one is never taken for current. The
// old version file goes first and the new one comes last, so that at no
// moment, a killed save or a failed one included, does a version file stand
// beside a books.xl it does not belong to. Throws TFileError.
void SaveCatalogue(const TBookTable& books, const std::optional<std::string>& versionFile, const TDataPlaces& places);

// The version file beside books.xl in `catalogueFolder`; nullopt when there
// is none. Throws TFileError when it is there but cannot be read.
std::optional<std::string> LoadVersionFile(const std::filesystem::path& catalogueFolder);
