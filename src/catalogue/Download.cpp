#include "Download.h"

#include "platform/Files.h"
#include "text/CodePage.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::string PdfUrl(const std::string& resourceHost, std::string_view id) {
  return "https://" + resourceHost + "/edu_product/esp/assets_document/" + std::string(id) + ".pkg/pdf.pdf";
}

std::string_view BookIdOfAddress(std::string_view url) {
  static constexpr std::string_view kTail = ".pkg/pdf.pdf";
  url = url.substr(0, url.find_first_of("?#"));
  if (!url.ends_with(kTail)) return {};
  url.remove_suffix(kTail.size());
  // The id is a folder of the path, never the host.
  const std::size_t scheme = url.find("://");
  if (url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3) == std::string_view::npos) return {};
  return url.substr(url.rfind('/') + 1);
}

bool AddressOfBook(std::string_view url, std::string_view id) {
  if (BookIdOfAddress(url).empty() || id.empty()) return false;
  url = url.substr(0, url.find_first_of("?#"));
  const std::string tail = "/" + std::string(id) + ".pkg/pdf.pdf";
  return url.ends_with(tail);
}

std::string FileNameText(std::string_view gbk) {
  // In UTF-8 every byte below 0x80 is a character of its own, so the
  // separators left after the conversion are exactly the ones that were
  // characters of their own in GBK (or followed a byte that starts none).
  const std::string converted = gbk::ToUtf8(gbk);
  std::string text;
  text.reserve(converted.size());
  for (const char c : converted) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || platform::ForbiddenInNames(c))
      text += '_';
    else if (byte < 0x20 || byte == 0x7F)
      text += kReplacement;
    else
      text += c;
  }
  return text;
}

std::string BookFileName(std::string_view title, std::string_view edition) {
  std::string name = FileNameText(std::string(title) + "_" + std::string(edition) + ".pdf");
  // No hidden files, no "." or "..".
  if (name.front() == '.') name.replace(0, 1, kReplacement);
  return name;
}
