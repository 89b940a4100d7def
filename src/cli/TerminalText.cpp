#include "TerminalText.h"

#include "text/Utf8.h"

namespace cli {
namespace {

// Each character of `text` as `replace` makes it, ill-formed ones as U+FFFD.
template <typename Replace>
std::string Recoded(std::string_view text, Replace replace) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const utf8::TCharacter c = utf8::Decode(text);
    if (!c.WellFormed)
      utf8::Append(out, utf8::Replacement);
    else if (const char32_t shown = replace(c.CodePoint); shown == c.CodePoint)
      out.append(text.substr(0, c.Bytes));
    else
      utf8::Append(out, shown);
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
    if (c >= 0x80 && c <= 0x9F) return utf8::Replacement;
    return c;
  });
}

int DisplayWidth(std::string_view utf8) {
  int columns = 0;
  while (!utf8.empty()) {
    const utf8::TCharacter c = utf8::Decode(utf8);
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
    const utf8::TCharacter c = utf8::Decode(utf8);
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

}  // namespace cli
