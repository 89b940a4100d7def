/*
 * Tries folders in order to settle a certificate bundle's path.
 */
#include "CaBundlePlace.h"

#include <vector>

#include "platform/ProgramFolder.h"

std::filesystem::path CaBundlePlace(const std::filesystem::path& programFolder, const std::filesystem::path& name) {
  if (name.empty()) return {};
  for (const std::filesystem::path& folder : platform::ShippedFileFolders(programFolder)) {
    // An error while looking counts as not found, so the search goes on.
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
  }
  return programFolder / name;
}
