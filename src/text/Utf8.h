#pragma once
// UTF-8 by the Unicode standard's rules: a sequence is well-formed only in
// its shortest form, outside the surrogates and up to U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t Replacement = 0xFFFD;

struct TCharacter {
  char32_t CodePoint;  // Replacement for an ill-formed sequence
  std::size_t Bytes;   // at least 1
  bool WellFormed;
};

// The first character of `text`, which is not empty. An ill-formed sequence
// ends before the first byte that cannot continue it, so it stands for one
// U+FFFD: the longest start of a well-formed sequence there, or the one
// byte.
TCharacter Decode(std::string_view text);

void Append(std::string& out, char32_t codePoint);

bool WellFormed(std::string_view text);

}  // namespace utf8
