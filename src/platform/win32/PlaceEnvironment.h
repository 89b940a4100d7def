#pragma once
// What the choice of the user's folders depends on: the real process's
// answers by default; tests hand in their own.

#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// The known folders the choice may ask for.
enum class TKnownFolder { LocalAppData, Downloads, Documents, Profile };

struct TPlaceEnvironment {
  std::function<bool(const std::filesystem::path& folder)> Writable;
  // Where the system keeps one of the user's folders; none when it cannot
  // say.
  std::function<std::optional<std::filesystem::path>(TKnownFolder folder)> KnownFolder;
};

}  // namespace platform
