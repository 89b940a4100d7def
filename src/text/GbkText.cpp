/*
 * Searches and replaces in GBK text, where a trail byte can have the value of an ASCII letter.
 * HoldsText and ReplaceAll therefore step from character to character, two bytes for a lead byte
 * with a successor and one otherwise, and compare only at those positions. Contains compares raw
 * bytes at every offset.
 */
#include "GbkText.h"

namespace gbk {

bool Contains(std::string_view haystack, std::string_view needle) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
}

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A trail byte may have a letter's value: only bytes outside a double-byte
// character fold.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view needle) {
  // The caller keeps `at` below the text's size, so the subtraction cannot wrap.
  if (text.size() - at < needle.size()) return false;
  bool trail = false;
  for (std::size_t k = 0; k < needle.size(); ++k) {
    const char a = text[at + k];
    const char b = needle[k];
    if (trail ? a != b : FoldAscii(a) != FoldAscii(b)) return false;
    // A byte in trail position never counts as a lead, even with a value in 0x81-0xFE.
    trail = !trail && IsLeadByte(static_cast<unsigned char>(a));
  }
  return true;
}

}  // namespace

bool HoldsText(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  for (std::size_t i = 0; i < haystack.size();) {
    if (MatchesAt(haystack, i, needle)) return true;
    // A lead byte that ends the haystack has no partner and counts as one.
    i += IsLeadByte(static_cast<unsigned char>(haystack[i])) && i + 1 < haystack.size() ? 2 : 1;
  }
  return false;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with(from)) {
      out += to;
      i += from.size();
      continue;
    }
    const bool pair = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    const std::size_t step = pair ? 2 : 1;
    out.append(text.substr(i, step));
    i += step;
  }
  return out;
}

}  // namespace gbk
