#include "CodePage.h"

#include <iconv.h>
#include <simdjson.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "GbkText.h"

namespace gbk {
namespace {

// Code page 936 as glibc's iconv defines it, asked once per character and
// kept in two tables. Converting a catalogue of ten megabytes through iconv
// itself costs more than fetching it; through the tables it costs little.
class Cp936Tables {
 public:
  Cp936Tables() {
    Converter toUnicode("UTF-32LE", "CP936");
    for (unsigned lead = 0x80; lead <= 0xFE; ++lead) {
      if (lead == 0x80) {
        const char single = static_cast<char>(lead);
        euro_ = toUnicode.One(&single, 1);
        continue;
      }
      for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        doubleByte_[Slot(lead, trail)] = static_cast<char16_t>(toUnicode.One(pair, 2));
      }
    }
    Converter fromUnicode("CP936", "UTF-32LE");
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8), 0, 0};
      fromUnicode_[cp] = static_cast<std::uint16_t>(fromUnicode.One(in, 4));
    }
  }

  // 0 when the pair is no character.
  char32_t Decode(unsigned char lead, unsigned char trail) const {
    if (lead < 0x81 || lead > 0xFE || trail < kFirstTrail || trail > kLastTrail) return 0;
    return doubleByte_[Slot(lead, trail)];
  }
  char32_t Euro() const { return euro_; }
  // The GBK bytes of a BMP character: one byte below 0x100, two above; 0
  // when GBK lacks it.
  std::uint16_t Encode(char32_t cp) const { return cp <= 0xFFFF ? fromUnicode_[cp] : 0; }

 private:
  static constexpr unsigned kFirstTrail = 0x40;
  static constexpr unsigned kLastTrail = 0xFE;
  static std::size_t Slot(unsigned lead, unsigned trail) {
    return (lead - 0x81) * (kLastTrail - kFirstTrail + 1) + (trail - kFirstTrail);
  }

  class Converter {
   public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
      if (cd_ == reinterpret_cast<iconv_t>(-1))
        throw std::system_error(errno, std::generic_category(), std::string("iconv_open ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole character; the result's bytes read as a number in
    // the target's order (UTF-32LE: the code point; CP936: the bytes, lead
    // byte high). 0 when the converter refuses it.
    std::uint32_t One(const char* in, std::size_t size) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      char* src = const_cast<char*>(in);
      unsigned char out[4] = {};
      char* dst = reinterpret_cast<char*>(out);
      std::size_t srcLeft = size;
      std::size_t dstLeft = sizeof out;
      if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) return 0;
      const std::size_t produced = sizeof out - dstLeft;
      if (produced == 4) return out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
      if (produced == 2) return static_cast<std::uint32_t>(out[0]) << 8 | out[1];
      if (produced == 1) return out[0];
      return 0;
    }

   private:
    iconv_t cd_;
  };

  char32_t euro_ = 0;
  std::array<char16_t, 126 * 191> doubleByte_{};
  std::array<std::uint16_t, 0x10000> fromUnicode_{};
};

const Cp936Tables& Tables() {
  static const auto tables = std::make_unique<Cp936Tables>();
  return *tables;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool FromUtf8InPlace(std::string& text) {
  if (!simdjson::validate_utf8(text.data(), text.size())) return false;
  const Cp936Tables& tables = Tables();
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
    const std::uint16_t code = cp ? tables.Encode(cp) : 0;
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
  const std::uint16_t code = Tables().Encode(codePoint);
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
  const Cp936Tables& tables = Tables();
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
      cp = tables.Euro();
    } else if (IsLeadByte(c) && i + 1 < n) {
      cp = tables.Decode(c, s[i + 1]);
    }
    if (cp == 0) {
      AppendUtf8(out, 0xFFFD);  // and go on with the next byte
      ++i;
      continue;
    }
    AppendUtf8(out, cp);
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
