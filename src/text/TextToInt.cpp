/*
 * Parses a whole text as a 32-bit integer in one pass: blanks, sign, base prefix, then digits up
 * to the end. A character that is no digit of the base, trailing blanks included, gives the
 * fallback.
 */
#include "TextToInt.h"

#include <cstdint>
#include <optional>

namespace {

std::optional<int> DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  // In base 10 the letters a to f give 10 to 15 and are refused here.
  if (v < 0 || v >= base) return std::nullopt;
  return v;
}

}  // namespace

std::int32_t TextToInt(std::string_view text, std::int32_t fallback) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }

  // No digits after the sign or prefix, as in "-" or "0x".
  if (i >= text.size()) return fallback;
  // Hexadecimal may spell any 32-bit pattern ($FFFFFFFF is -1); decimal must
  // fit the signed range.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const auto digit = DigitValue(text[i], base);
    if (!digit) return fallback;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(*digit);
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return fallback;
  }
  const auto bits = static_cast<std::uint32_t>(value);
  const auto result = static_cast<std::int32_t>(bits);
  // Negated as unsigned, since -2147483648 has no positive counterpart: 0u - 0x80000000 is
  // 0x80000000 again.
  return negative ? static_cast<std::int32_t>(0u - bits) : result;
}
