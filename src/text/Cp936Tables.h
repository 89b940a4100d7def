#pragma once
// Code page 936 as glibc's iconv "CP936" defines it, in two tables that the
// build generates (Cp936TableMaker.cpp), so a running program asks iconv
// nothing; beside them, from the same step, the upper case of the BMP's
// characters.

#include <array>
#include <cstddef>
#include <cstdint>

namespace gbk::cp936 {

inline constexpr unsigned FirstLead = 0x81;
inline constexpr unsigned LastLead = 0xFE;
inline constexpr unsigned FirstTrail = 0x40;
inline constexpr unsigned LastTrail = 0xFE;
inline constexpr std::size_t DoubleByteSlots =
    std::size_t{LastLead - FirstLead + 1} * std::size_t{LastTrail - FirstTrail + 1};

// The slot of a double-byte code in DoubleByte.
constexpr std::size_t Slot(unsigned lead, unsigned trail) {
  return (lead - FirstLead) * (LastTrail - FirstTrail + 1) + (trail - FirstTrail);
}

// The character of the single byte 0x80.
extern const char32_t Euro;
// The BMP character of each double-byte code; 0 where the code is none.
extern const std::array<char16_t, DoubleByteSlots> DoubleByte;
// The GBK bytes of each BMP character from U+0080 on, read as a number (one
// byte below 0x100, two above with the lead byte high); 0 where GBK lacks
// the character.
extern const std::array<std::uint16_t, 0x10000> FromUnicode;

}  // namespace gbk::cp936

namespace text_case {

// Each BMP character whose upper case (as glibc's C.UTF-8 locale maps it,
// one character to one) is another BMP character, followed by that one:
// UpperCasePairCount pairs, ascending by their first. CaseMap.h reads it.
extern const std::size_t UpperCasePairCount;
extern const char16_t UpperCasePairs[];

}  // namespace text_case
