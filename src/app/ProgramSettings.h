#pragma once
// What every program of a build starts with, the window's as the
// companion's: where its files go, its service's hosts, and the
// certificate bundle it trusts besides the system's. The build's own
// settings (BuildSettings.h) decide, but for a demo build, which reads its
// sample service from beside itself.

#include <filesystem>
#include <string>

#include "catalogue/DataPlaces.h"

struct TProgramSettings {
  TDataPlaces Places;
  std::string CatalogueHost;
  std::string ResourceHost;
  std::filesystem::path CaBundle;  // empty: the system's store alone
};

// For a program in `programFolder`. Throws as ReadServiceBeside does when
// a demo build's service.env cannot be read.
TProgramSettings ProgramSettings(const std::filesystem::path& programFolder);
