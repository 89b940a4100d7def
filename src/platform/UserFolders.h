#pragma once
// The user's own folders, where a program that cannot keep its files beside
// itself keeps them instead, and whether it can. Each system names them its
// own way: the XDG base directories and user-dirs.dirs on Linux, the known
// folders on Windows.

#include <filesystem>

#ifdef _WIN32
#include "platform/win32/PlaceEnvironment.h"
#else
#include "platform/posix/PlaceEnvironment.h"
#endif

namespace platform {

struct TUserFolders {
  std::filesystem::path Data;       // where the user's programs keep their data
  std::filesystem::path Downloads;  // where the user looks for what was downloaded
};

TPlaceEnvironment ThisProcessEnvironment();

// Whether a program in `folder` keeps its files there: the folder can be
// written, and it is not where the system's installers put programs (which
// even an administrator, who can write there, leaves to them).
bool ProgramFolderWritable(const std::filesystem::path& folder);

TUserFolders UserFolders(const TPlaceEnvironment& environment);

}  // namespace platform
