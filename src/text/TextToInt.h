#pragma once
#include <cstdint>
#include <string_view>

// Reads text as a 32-bit integer the way the program reads every number it
// finds in a cell or a reply: leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x" or "0x". Anything else, an
// empty text or a value outside the 32-bit range gives `fallback`.
std::int32_t TextToInt(std::string_view text, std::int32_t fallback);
