#pragma once
// Where the program keeps its files: the catalogue cache and the downloaded
// books. The window and the command-line companion use the same places.
//
// A program whose folder it may write keeps both beside itself, as it always
// has: a copied or unpacked program carries its catalogue and books along
// ("portable"). An installed one cannot write its folder, so it keeps them
// in the user's own folders instead: books.xl in a "chengye-textbooks"
// folder of the user's data folder ($XDG_DATA_HOME on Linux, the local
// application data on Windows) and the books in a "澄页教科书" folder of the
// user's download folder, which a file manager shows. What those folders
// are is the platform layer's business (platform/UserFolders.h).
//
// A setup that installs the program leaves a mark beside it: a folder so
// marked is installed wherever it lies, even one everybody may write (a
// school's D:\软件), so that its users never share one books.xl by chance.

#include <filesystem>

#include "platform/UserFolders.h"

struct TDataPlaces {
  std::filesystem::path CatalogueFolder;  // books.xl lies here
  std::filesystem::path BooksFolder;      // the downloaded PDFs
};

// UTF-8, which a path takes as such on every system.
inline constexpr const char8_t* DataFolderName = u8"chengye-textbooks";
inline constexpr const char8_t* BooksFolderName = u8"澄页教科书";
// The setup's mark beside the programs it installed.
inline constexpr const char* InstalledMarkName = "chengye-textbooks.installed";

// The places for a program whose executable lies in `programFolder`.
TDataPlaces DataPlacesFor(const std::filesystem::path& programFolder,
                          const platform::TPlaceEnvironment& environment = platform::ThisProcessEnvironment());

// Creates the catalogue folder when it is missing, as it is before an
// installed program's first save. Throws TFileError naming books.xl.
void MakeCatalogueFolder(const TDataPlaces& places);

// Creates the books folder when it is missing. Throws TFileError naming
// the folder.
void MakeBooksFolder(const TDataPlaces& places);
