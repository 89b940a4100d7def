/*
 * Decodes, encodes and checks UTF-8 one character at a time. Decode takes the length and the
 * second byte's allowed range from the lead byte, then gathers six bits from each later byte.
 * WellFormed skips ASCII in blocks and hands the rest to Decode, advancing by the byte count it
 * returns.
 */
#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace utf8 {

TCharacter Decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Replacement, 1, false};
  }
  // The mask keeps the lead's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Past the end a zero stands in, which fits no range, so a cut sequence ends as ill-formed.
    const auto byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    const bool fits = i == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
    if (!fits) return {Replacement, i, false};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length, true};
}

// Does not check `c`; U+20AC, for example, becomes E2 82 AC.
void Append(std::string& out, char32_t c) {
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

bool WellFormed(std::string_view text) {
  while (!text.empty()) {
    // Eight plain ASCII bytes at a time: most of a catalogue is.
    std::uint64_t word = 0;
    if (text.size() >= sizeof word) {
      std::memcpy(&word, text.data(), sizeof word);
      // No byte has its top bit set, so all eight are ASCII.
      if ((word & 0x8080808080808080ull) == 0) {
        text.remove_prefix(sizeof word);
        continue;
      }
    }
    const TCharacter c = Decode(text);
    if (!c.WellFormed) return false;
    text.remove_prefix(c.Bytes);
  }
  return true;
}

}  // namespace utf8
