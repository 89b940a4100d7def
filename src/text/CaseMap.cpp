/*
 * Upper-cases UTF-8 text character by character, looking up the well-formed ones by binary search
 * in a table of pairs.
 */
#include "CaseMap.h"

#include "Cp936Tables.h"
#include "Utf8.h"

namespace text_case {

char32_t UpperCaseOf(char32_t c) {
  if (c > 0xFFFF) return c;
  std::size_t low = 0, high = UpperCasePairCount;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    // Pair 3 sits at indexes 6 and 7; first units must ascend, or the search misses some.
    const char16_t from = UpperCasePairs[2 * middle];
    if (from == c) return UpperCasePairs[2 * middle + 1];
    if (from < c)
      low = middle + 1;
    else
      high = middle;
  }
  return c;
}

std::string UpperCase(std::string_view text) {
  std::string upper;
  upper.reserve(text.size());
  while (!text.empty()) {
    const utf8::TCharacter c = utf8::Decode(text);
    if (c.WellFormed)
      utf8::Append(upper, UpperCaseOf(c.CodePoint));
    else
      upper.append(text.substr(0, c.Bytes));
    // A count of zero bytes would keep this loop from ending.
    text.remove_prefix(c.Bytes);
  }
  return upper;
}

}  // namespace text_case
