#pragma once
// The upper case of a character, one character to one, as file systems that
// ignore case compare names: each UTF-16 unit of the BMP by itself, nothing
// outside it.

#include <string>
#include <string_view>

namespace text_case {

// `c` itself when it has no upper case in the BMP, or lies outside it.
char32_t UpperCaseOf(char32_t c);

// UTF-8 `text` with each character replaced by UpperCaseOf; an ill-formed
// sequence stays as it is.
std::string UpperCase(std::string_view text);

}  // namespace text_case
