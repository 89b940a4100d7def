/*
 * Looks up each file name of a folder in the catalogue's names and gathers the matching records in
 * ascending order.
 */
#include "BooksPresent.h"

#include <algorithm>
#include <string>

#include "platform/Files.h"

namespace download {

std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder) {
  std::vector<int> records;
  platform::ForEachFileIn(
      folder, [&](const std::string& name) { return !names.RecordsNamed(name).empty(); },
      [&](const std::string& name) {
        const std::vector<int>& named = names.RecordsNamed(name);
        // One name can bring several records; all are added.
        records.insert(records.end(), named.begin(), named.end());
      });
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace download
