#pragma once
#include <string>
#include <string_view>

#include "text/CodePage.h"

// GBK bytes of a UTF-8 text written in a test.
inline std::string G(std::string_view utf8) { return gbk::Literal(utf8); }

// Hex dump, so that a failed byte comparison shows which bytes differ.
inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
