/*
 * Fills one settings record from either the compiled-in values or a service file beside the
 * program.
 */
#include "ProgramSettings.h"

#include "BuildSettings.h"
#include "CaBundlePlace.h"
#include "ServiceBeside.h"

TProgramSettings ProgramSettings(const std::filesystem::path& programFolder) {
  TProgramSettings settings;
  settings.Places = DataPlacesFor(programFolder);
  if (ServiceBesideProgram) {
    const TServiceAddress service = ReadServiceBeside(programFolder);
    settings.CatalogueHost = settings.ResourceHost = service.Host;
    settings.CaBundle = service.CaBundle;
    return settings;
  }
  settings.CatalogueHost = CatalogueHost;
  settings.ResourceHost = ResourceHost;
  // The cast marks the compiled-in name as UTF-8, so the path does not depend on the system's code
  // page.
  settings.CaBundle = CaBundlePlace(programFolder, reinterpret_cast<const char8_t*>(CaBundle));
  return settings;
}
