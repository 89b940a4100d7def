#include "CodePage.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "Cp936Tables.h"
#include "GbkText.h"
#include "Utf8.h"

namespace gbk {
namespace {

// The GBK bytes of a BMP character: one byte below 0x100, two above; 0 when
// GBK lacks it.
std::uint16_t Encode(char32_t cp) { return cp <= 0xFFFF ? cp936::FromUnicode[cp] : 0; }

// The character of a double-byte code; 0 when the pair is none.
char32_t Decode(unsigned char lead, unsigned char trail) {
  if (lead < cp936::FirstLead || lead > cp936::LastLead || trail < cp936::FirstTrail || trail > cp936::LastTrail)
    return 0;
  return cp936::DoubleByte[cp936::Slot(lead, trail)];
}

}  // namespace

bool FromUtf8InPlace(std::string& text) {
  if (!utf8::WellFormed(text)) return false;
  // GBK never takes more bytes than UTF-8, so the output never overtakes
  // the input it has yet to read.
  char* data = text.data();
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      std::size_t ascii = i + 1;
      while (ascii < n && s[ascii] < 0x80) ++ascii;
      if (o != i) std::memmove(data + o, data + i, ascii - i);
      o += ascii - i;
      i = ascii;
      continue;
    }
    // Well-formed, so the lead byte tells the length.
    char32_t cp = 0;
    if (c >= 0xF0) {
      i += 4;  // beyond the BMP: a character GBK lacks
    } else if (c >= 0xE0) {
      cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
      i += 3;
    } else {
      cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F);
      i += 2;
    }
    const std::uint16_t code = cp ? Encode(cp) : 0;
    if (code == 0) {
      data[o++] = '?';
    } else if (code < 0x100) {
      data[o++] = static_cast<char>(code);
    } else {
      data[o++] = static_cast<char>(code >> 8);
      data[o++] = static_cast<char>(code & 0xFF);
    }
  }
  text.resize(o);
  return true;
}

std::string FromCodePoint(char32_t codePoint) {
  if (codePoint < 0x80) return std::string(1, static_cast<char>(codePoint));
  const std::uint16_t code = Encode(codePoint);
  if (code == 0) return "?";
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string text(utf8);
  if (!FromUtf8InPlace(text)) return std::nullopt;
  return text;
}

void ToUtf8(std::string_view gbkText, std::string& out) {
  out.clear();
  out.reserve(gbkText.size() + gbkText.size() / 2);
  const auto* s = reinterpret_cast<const unsigned char*>(gbkText.data());
  const std::size_t n = gbkText.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      std::size_t ascii = i + 1;
      while (ascii < n && s[ascii] < 0x80) ++ascii;
      out.append(gbkText.data() + i, ascii - i);
      i = ascii;
      continue;
    }
    char32_t cp = 0;
    if (c == 0x80) {
      cp = cp936::Euro;
    } else if (IsLeadByte(c) && i + 1 < n) {
      cp = Decode(c, s[i + 1]);
    }
    if (cp == 0) {
      utf8::Append(out, 0xFFFD);  // and go on with the next byte
      ++i;
      continue;
    }
    utf8::Append(out, cp);
    i += c == 0x80 ? 1 : 2;
  }
}

std::string ToUtf8(std::string_view gbkText) {
  std::string out;
  ToUtf8(gbkText, out);
  return out;
}

std::string Literal(std::string_view utf8) {
  auto converted = FromUtf8(utf8);
  if (!converted || ToUtf8(*converted) != utf8) throw std::logic_error("text has no GBK form: " + std::string(utf8));
  return *converted;
}

}  // namespace gbk
