#include "Download.h"

#include "platform/Files.h"
#include "text/CodePage.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::string PdfUrl(const std::string& resourceHost, std::string_view id) {
  return "https://" + resourceHost + "/edu_product/esp/assets_document/" + std::string(id) + ".pkg/pdf.pdf";
}

std::string BookFileName(std::string_view title, std::string_view edition) {
  // In UTF-8 every byte below 0x80 is a character of its own, so the
  // separators left after the conversion are exactly the ones that were
  // characters of their own in GBK (or followed a byte that starts none).
  const std::string converted = gbk::ToUtf8(std::string(title) + "_" + std::string(edition) + ".pdf");
  std::string name;
  name.reserve(converted.size());
  for (const char c : converted) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':')
      name += '_';
    else if (byte < 0x20 || byte == 0x7F)
      name += kReplacement;
    else
      name += c;
  }
  // No hidden files, no "." or "..".
  if (name.front() == '.') name.replace(0, 1, kReplacement);
  return name;
}

std::filesystem::path LocalPdfPath(const std::filesystem::path& booksFolder, std::string_view title,
                                   std::string_view edition) {
  return booksFolder / platform::PathOfName(BookFileName(title, edition));
}
