#include "QuietStart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quiet_start {

namespace {

// Ours alone: a folder, not a link, owned by the user and closed to others.
bool Private(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  return (info.st_mode & 0777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

void PrepareRuntimeFolder() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current != nullptr && *current != '\0') return;
  const char* temporary = std::getenv("TMPDIR");
  const std::string base = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  std::string folder = base + "/runtime-" + std::to_string(::getuid());
  if (!Private(folder)) {
    std::string pattern = folder + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Nothing usable: Qt then says so itself, which is a real warning.
    if (::mkdtemp(name.data()) == nullptr) return;
    folder = name.data();
  }
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

void QuietStartupReport() {
  // The sandbox note is an uncategorised qInfo; the program writes none.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\ndefault.info=false"));
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           QuietEngineFlags(flags != nullptr ? std::optional<std::string>(flags) : std::nullopt).c_str(), 1);
}

std::string QuietEngineFlags(const std::optional<std::string>& flags) {
  std::string given = flags.value_or("");
  std::istringstream words(given);
  for (std::string word; words >> word;)
    if (word.starts_with("--log-level")) return given;
  return given.empty() ? "--log-level=3" : given + " --log-level=3";
}

}  // namespace quiet_start
