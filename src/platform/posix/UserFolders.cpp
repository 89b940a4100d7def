#include "platform/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// An XDG variable counts only when set to an absolute path; the base
// directory rules ask for an empty or relative one to be ignored.
std::optional<fs::path> AbsoluteVariable(const TPlaceEnvironment& environment, const char* name) {
  const std::optional<std::string> value = environment.Variable(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

fs::path Home(const TPlaceEnvironment& environment) {
  if (auto home = AbsoluteVariable(environment, "HOME")) return *home;
  // Started without HOME (by a service manager, say): the account's own.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return fs::path(found->pw_dir);
  return fs::path("/");
}

// One of the user's folders as user-dirs.dirs names it, read the way
// xdg-user-dir reads it: lines `XDG_<KIND>_DIR="$HOME/..."` or `="/..."`,
// a backslash taking the next character as it is, the last line winning.
// Without the file, or without such a line, there is none.
std::optional<fs::path> UserFolder(const fs::path& userDirsFile, const fs::path& home, std::string_view kind) {
  std::ifstream in(userDirsFile);
  const std::string key = "XDG_" + std::string(kind) + "_DIR";
  std::optional<fs::path> folder;
  for (std::string line; std::getline(in, line);) {
    std::string_view rest = line;
    auto skipBlanks = [&rest] {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    };
    auto take = [&rest](std::string_view text) {
      if (!rest.starts_with(text)) return false;
      rest.remove_prefix(text.size());
      return true;
    };
    skipBlanks();
    if (!take(key)) continue;
    skipBlanks();
    if (!take("=")) continue;
    skipBlanks();
    if (!take("\"")) continue;
    bool relative = false;
    if (take("$HOME/")) {
      relative = true;
    } else if (take("$HOME\"")) {
      // The home folder itself, as a shell reading the file would take it.
      folder = home;
      continue;
    } else if (!rest.starts_with('/')) {
      continue;
    }
    std::string value;
    while (!rest.empty() && rest.front() != '"') {
      if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
      value += rest.front();
      rest.remove_prefix(1);
    }
    // Joined as text: "$HOME//x" is a folder under the home, not "/x".
    folder = relative ? fs::path(home.string() + "/" + value) : fs::path(value);
  }
  return folder;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  return (a / "").lexically_normal() == (b / "").lexically_normal();
}

// The folder downloaded books go to: the download folder, else the documents
// folder, else (as xdg-user-dir answers for either) the home folder. One set
// to the home folder itself is how xdg-user-dirs marks a folder the user
// does not want, and counts as none.
fs::path BooksParent(const TPlaceEnvironment& environment, const fs::path& home) {
  const fs::path configHome = AbsoluteVariable(environment, "XDG_CONFIG_HOME").value_or(home / ".config");
  const fs::path userDirs = configHome / "user-dirs.dirs";
  for (const char* kind : {"DOWNLOAD", "DOCUMENTS"}) {
    const std::optional<fs::path> folder = UserFolder(userDirs, home, kind);
    if (folder && !SameFolder(*folder, home)) return *folder;
  }
  return home;
}

}  // namespace

TPlaceEnvironment ThisProcessEnvironment() {
  return {&ProgramFolderWritable, [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            if (value == nullptr) return std::nullopt;
            return std::string(value);
          }};
}

bool ProgramFolderWritable(const fs::path& folder) {
  std::error_code ec;
  // Through links, since /bin and /lib are links into /usr on Debian.
  const fs::path real = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto part = real.begin();
  if (part != real.end()) ++part;
  if (part != real.end() && *part == "usr") return false;
  return ::faccessat(AT_FDCWD, real.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

TUserFolders UserFolders(const TPlaceEnvironment& environment) {
  const fs::path home = Home(environment);
  return {AbsoluteVariable(environment, "XDG_DATA_HOME").value_or(home / ".local" / "share"),
          BooksParent(environment, home)};
}

}  // namespace platform
