#include "GbkText.h"

namespace gbk {

bool Contains(std::string_view haystack, std::string_view needle) {
  return !needle.empty() && haystack.find(needle) != std::string_view::npos;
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
