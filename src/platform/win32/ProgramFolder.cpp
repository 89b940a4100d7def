#include "platform/ProgramFolder.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path ProgramFolder() {
  // A path may be longer than MAX_PATH: the buffer grows until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

// A Windows program folder holds everything that ships with the program.
std::vector<std::filesystem::path> ShippedFileFolders(const std::filesystem::path& programFolder) {
  return {programFolder};
}

}  // namespace platform
