#include "Preview.h"

#include <algorithm>

namespace {

// None of these four bytes can be the second byte of a GBK character, so the
// escape never splits one.
std::string EscapeAttribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string PageFileName(int page) { return std::to_string(page) + ".jpg"; }

int SteppedPage(int page, int step) { return step < 0 && page <= 1 ? page : page + step; }

int ShownPage(int page) { return std::max(page, 1); }

std::string PreviewFragment(std::string_view previewPath, std::string_view pageFile) {
  return "<img src=\"" + EscapeAttribute(previewPath) + EscapeAttribute(pageFile) +
         "\" width=\"auto\" height=\"100%\">";
}
