/*
 * Formats byte counts and durations as short text, using nothing but the argument.
 */
#include "Amounts.h"

#include <cstdio>
#include <iterator>

namespace download {

std::string ByteSize(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // From 999.95 on, one decimal would print 1000.0, so 999950 bytes becomes "1.0 MB"; TB has no
  // successor and keeps growing.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string Duration(std::int64_t seconds) {
  // A negative time shows as "0:00".
  if (seconds < 0) seconds = 0;
  char text[32];
  // 3599 gives "59:59", 3600 "1:00:00"; hours are not capped.
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace download
