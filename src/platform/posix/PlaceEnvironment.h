#pragma once
// What the choice of the user's folders depends on, besides the
// user-dirs.dirs file it reads. The real process's answers by default;
// tests hand in their own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct TPlaceEnvironment {
  std::function<bool(const std::filesystem::path& folder)> Writable;
  // An environment variable's value; none when it is not set.
  std::function<std::optional<std::string>(const char* name)> Variable;
};

}  // namespace platform
