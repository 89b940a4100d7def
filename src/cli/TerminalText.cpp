#include "TerminalText.h"

#include <cstdio>

namespace cli {
namespace {

struct TCharacter {
  char32_t CodePoint;
  std::size_t Bytes;
};

// Ill-formed bytes count as one character each: the catalogue's text has
// already been through the converter, so they only stand in for U+FFFD.
TCharacter Decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || length > text.size()) return {lead, 1};
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return {value, length};
}

// The East Asian wide and full-width blocks: everything a book's title or
// edition holds besides Latin text.
int ColumnsOf(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                    (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
  int columns = 0;
  while (!utf8.empty()) {
    const TCharacter c = Decode(utf8);
    columns += ColumnsOf(c.CodePoint);
    utf8.remove_prefix(c.Bytes);
  }
  return columns;
}

std::string FitToWidth(std::string_view utf8, int columns) {
  if (DisplayWidth(utf8) <= columns) return std::string(utf8);
  if (columns <= 0) return {};
  std::string fitted;
  int used = 0;
  while (!utf8.empty()) {
    const TCharacter c = Decode(utf8);
    const int width = ColumnsOf(c.CodePoint);
    if (used + width > columns - 1) break;  // one column left for the ellipsis
    fitted.append(utf8.substr(0, c.Bytes));
    used += width;
    utf8.remove_prefix(c.Bytes);
  }
  return fitted + "…";
}

std::string PadToWidth(std::string_view utf8, int columns) {
  std::string padded(utf8);
  const int width = DisplayWidth(utf8);
  if (width < columns) padded.append(static_cast<std::size_t>(columns - width), ' ');
  return padded;
}

std::string ByteSize(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string Duration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace cli
