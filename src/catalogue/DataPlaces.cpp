#include "DataPlaces.h"

TDataPlaces DataPlacesFor(const std::filesystem::path& programFolder) {
  return {programFolder, programFolder / "assets"};
}
