#include "platform/UserFolders.h"

// windows.h first: the others need its types.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <initializer_list>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

const KNOWNFOLDERID& IdOf(TKnownFolder folder) {
  switch (folder) {
    case TKnownFolder::LocalAppData: return FOLDERID_LocalAppData;
    case TKnownFolder::Downloads: return FOLDERID_Downloads;
    case TKnownFolder::Documents: return FOLDERID_Documents;
    case TKnownFolder::Profile: break;
  }
  return FOLDERID_Profile;
}

std::optional<fs::path> KnownFolderPath(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::optional<fs::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path && *path) folder = fs::path(path);
  // Freed also after a failure, as the function's documentation asks.
  CoTaskMemFree(path);
  return folder;
}

// Whether `folder` is `parent` or lies in it, with names compared as
// Windows compares them: regardless of case.
bool Inside(const fs::path& folder, const fs::path& parent) {
  auto part = folder.begin();
  for (const fs::path& parentPart : parent) {
    if (parentPart.empty()) continue;  // after a trailing separator
    if (part == folder.end() || CompareStringOrdinal(part->c_str(), -1, parentPart.c_str(), -1, TRUE) != CSTR_EQUAL)
      return false;
    ++part;
  }
  return true;
}

// The first of `folders` the environment knows; the temporary folder when
// it knows none of them, since even a session without a profile has one.
fs::path FirstKnown(const TPlaceEnvironment& environment, std::initializer_list<TKnownFolder> folders) {
  for (const TKnownFolder folder : folders)
    if (std::optional<fs::path> path = environment.KnownFolder(folder)) return *path;
  std::error_code ec;
  return fs::temp_directory_path(ec);
}

}  // namespace

TPlaceEnvironment ThisProcessEnvironment() {
  return {&ProgramFolderWritable, [](TKnownFolder folder) { return KnownFolderPath(IdOf(folder)); }};
}

bool ProgramFolderWritable(const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  for (const KNOWNFOLDERID* programs : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86}) {
    const std::optional<fs::path> installed = KnownFolderPath(*programs);
    if (installed && Inside(real, *installed)) return false;
  }
  // Access lists, a read-only medium, a share: the system judges best by
  // making a file there, which goes again when its handle is closed.
  const fs::path probe = real / (L".write-check-" + std::to_wstring(GetCurrentProcessId()));
  const HANDLE file =
      CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

TUserFolders UserFolders(const TPlaceEnvironment& environment) {
  return {FirstKnown(environment, {TKnownFolder::LocalAppData, TKnownFolder::Profile}),
          FirstKnown(environment, {TKnownFolder::Downloads, TKnownFolder::Documents, TKnownFolder::Profile})};
}

}  // namespace platform
