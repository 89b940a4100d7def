#include "Download.h"

#include "platform/Files.h"
#include "text/CodePage.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::string PdfUrl(const std::string& resourceHost, std::string_view id) {
  return "https://" + resourceHost + "/edu_product/esp/assets_document/" + std::string(id) + ".pkg/pdf.pdf";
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
