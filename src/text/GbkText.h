#pragma once
// Byte-level operations on GBK text (code page 936). A lead byte 0x81-0xFE
// takes the next byte with it; every other byte is a character of its own.

#include <string>
#include <string_view>

namespace gbk {

// Byte-wise, case-sensitive substring test at any byte position. An empty
// needle is never contained.
bool Contains(std::string_view haystack, std::string_view needle);

// Whether `needle` occurs in `haystack` starting where a character of the
// haystack begins, ASCII letters in either case: what a reader means by a
// title holding a text. An empty needle is never contained.
bool HoldsText(std::string_view haystack, std::string_view needle);

// Replaces every occurrence of `from`, left to right, matching only where a
// character begins and never looking again inside what was put in.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace gbk
