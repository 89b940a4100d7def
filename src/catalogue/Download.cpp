#include "Download.h"

#include "text/CodePage.h"
#include "text/GbkText.h"

std::string PdfUrl(const std::string& resourceHost, std::string_view id) {
  return "https://" + resourceHost + "/edu_product/esp/assets_document/" + std::string(id) + ".pkg/pdf.pdf";
}

std::string FileNamePart(std::string_view gbkText) {
  std::string out(gbkText);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (gbk::IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;  // the second byte belongs to this character
    } else if (out[i] == '\\' || out[i] == '/' || out[i] == ':') {
      out[i] = '_';
    }
  }
  return out;
}

std::filesystem::path LocalPdfPath(const std::filesystem::path& programFolder, std::string_view title,
                                   std::string_view edition) {
  const std::string name = FileNamePart(title) + "_" + FileNamePart(edition) + ".pdf";
  return programFolder / "assets" / std::filesystem::path(gbk::ToUtf8(name));
}
