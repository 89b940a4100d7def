#pragma once
// Where the program keeps its files: the catalogue cache and the downloaded
// books. The window and the command-line companion use the same places.
//
// A program whose folder it may write keeps both beside itself, as it always
// has: a copied or unpacked program carries its catalogue and books along
// ("portable"). An installed one cannot write its folder, so it follows the
// XDG base directories instead: books.xl in $XDG_DATA_HOME/chengye-textbooks
// and the books in a "澄页教科书" folder of the user's download folder (or,
// when there is none, documents folder), which a file manager shows.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct TDataPlaces {
  std::filesystem::path CatalogueFolder;  // books.xl lies here
  std::filesystem::path BooksFolder;      // the downloaded PDFs
};

inline constexpr const char* DataFolderName = "chengye-textbooks";
inline constexpr const char* BooksFolderName = "澄页教科书";

// What the choice depends on, besides the user-dirs.dirs file it reads. The
// real process's answers by default; tests hand in their own.
struct TPlaceEnvironment {
  std::function<bool(const std::filesystem::path& folder)> Writable;
  // An environment variable's value; none when it is not set.
  std::function<std::optional<std::string>(const char* name)> Variable;
};

TPlaceEnvironment ThisProcessEnvironment();

// Whether a program in `folder` keeps its files there: the folder can be
// written, and it is not in the system's /usr tree (which even root, who
// can write there, leaves to the package manager).
bool ProgramFolderWritable(const std::filesystem::path& folder);

// The places for a program whose executable lies in `programFolder`.
TDataPlaces DataPlacesFor(const std::filesystem::path& programFolder,
                          const TPlaceEnvironment& environment = ThisProcessEnvironment());

// Creates the catalogue folder when it is missing, as it is before an
// installed program's first save. Throws TFileError naming books.xl.
void MakeCatalogueFolder(const TDataPlaces& places);

// Creates the books folder when it is missing. Throws TFileError naming
// the folder.
void MakeBooksFolder(const TDataPlaces& places);
