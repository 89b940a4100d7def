#include <gtest/gtest.h>

#include "catalogue/Download.h"
#include "support/Gbk.h"

namespace {

TEST(DownloadNames, ReplaceSeparatorsOnlyWhereTheyAreCharactersOfTheirOwn) {
  EXPECT_EQ(FileNamePart("a/b:c\\d"), "a_b_c_d");
  // 0x81 0x5C is one GBK character whose second byte is a backslash.
  EXPECT_EQ(FileNamePart("x\x81\x5C/"), "x\x81\x5C_");
  EXPECT_EQ(LocalPdfPath("/p", G("数学"), G("人教版")), std::filesystem::path("/p/assets/数学_人教版.pdf"));
  EXPECT_EQ(PdfUrl("r.test:8443", "abc"), "https://r.test:8443/edu_product/esp/assets_document/abc.pkg/pdf.pdf");
}

}  // namespace
