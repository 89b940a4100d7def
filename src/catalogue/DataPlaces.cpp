/*
 * Chooses between the program's own folder and the user's folders, and creates the chosen ones on
 * demand; choosing creates neither.
 */
#include "DataPlaces.h"

#include "CatalogueCache.h"
#include "files/FileError.h"

namespace fs = std::filesystem;

TDataPlaces DataPlacesFor(const fs::path& programFolder, const platform::TPlaceEnvironment& environment) {
  std::error_code ec;
  // With `ec` a failed look throws nothing and counts as no mark. A marked folder is not even
  // asked whether it is writable.
  const bool installed = fs::exists(programFolder / InstalledMarkName, ec);
  if (!installed && environment.Writable(programFolder)) return {programFolder, programFolder / "assets"};
  const platform::TUserFolders user = platform::UserFolders(environment);
  return {user.Data / DataFolderName, user.Downloads / BooksFolderName};
}

void MakeCatalogueFolder(const TDataPlaces& places) {
  std::error_code ec;
  // A folder that already exists is no error here.
  fs::create_directories(places.CatalogueFolder, ec);
  if (ec) throw TFileError(TFileError::Action::Create, places.CatalogueFolder / BooksFileName, ec.value());
}

void MakeBooksFolder(const TDataPlaces& places) {
  std::error_code ec;
  fs::create_directories(places.BooksFolder, ec);
  if (ec) throw TFileError(TFileError::Action::CreateFolder, places.BooksFolder, ec.value());
}
