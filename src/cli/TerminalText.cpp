#include "TerminalText.h"

#include <cstdio>

namespace cli {
namespace {

struct TCharacter {
  char32_t CodePoint;  // U+FFFD for an ill-formed sequence
  std::size_t Bytes;
  bool WellFormed;
};

constexpr char32_t kReplacement = 0xFFFD;

// The first character of `text`, by the well-formed sequences of the
// Unicode standard (no overlong forms, surrogates or values beyond
// U+10FFFF). An ill-formed sequence ends before the first byte that cannot
// continue it, so it stands for one U+FFFD: the longest start of a
// well-formed sequence there, or the one byte.
TCharacter Decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    const bool fits = i == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
    if (!fits) return {kReplacement, i, false};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length, true};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Each character of `text` as `replace` makes it, ill-formed ones as U+FFFD.
template <typename Replace>
std::string Recoded(std::string_view text, Replace replace) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const TCharacter c = Decode(text);
    if (!c.WellFormed)
      AppendUtf8(out, kReplacement);
    else if (const char32_t shown = replace(c.CodePoint); shown == c.CodePoint)
      out.append(text.substr(0, c.Bytes));
    else
      AppendUtf8(out, shown);
    text.remove_prefix(c.Bytes);
  }
  return out;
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

std::string WellFormedUtf8(std::string_view bytes) {
  return Recoded(bytes, [](char32_t c) { return c; });
}

std::string VisibleText(std::string_view bytes) {
  return Recoded(bytes, [](char32_t c) -> char32_t {
    // The control pictures: U+2400 for NUL up to U+241F, U+2421 for DEL.
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    // The C1 controls have no pictures; some terminals act on them all the
    // same.
    if (c >= 0x80 && c <= 0x9F) return kReplacement;
    return c;
  });
}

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
