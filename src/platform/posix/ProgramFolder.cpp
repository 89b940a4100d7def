/*
 * Finds the executable through /proc/self/exe, independent of the working directory.
 */
#include "platform/ProgramFolder.h"

namespace platform {

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::vector<std::filesystem::path> ShippedFileFolders(const std::filesystem::path& programFolder) {
  // For /opt/x/bin the second entry is /opt/x/share/chengye-textbooks.
  return {programFolder, (programFolder / ".." / "share" / "chengye-textbooks").lexically_normal()};
}

}  // namespace platform
