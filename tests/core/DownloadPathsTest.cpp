#include <gtest/gtest.h>

#include "catalogue/Download.h"
#include "support/Gbk.h"

namespace {

struct NameCase {
  const char* name;
  std::string title;  // GBK bytes
  std::string edition;
  std::string file;  // UTF-8
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class BookFileNameTest : public ::testing::TestWithParam<NameCase> {};

// The name always stands directly in the books' folder, is never hidden and
// never holds a control character, whatever bytes a catalogue delivered.
TEST_P(BookFileNameTest, StaysOneVisibleFileInTheFolder) {
  const NameCase& c = GetParam();
  EXPECT_EQ(BookFileName(c.title, c.edition), c.file);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(Names, BookFileNameTest,
                         ::testing::Values(NameCase{"Plain", G("数学"), G("人教版"), "数学_人教版.pdf"},
                                           NameCase{"Separators", "a/b:c\\d", G("人教/版"), "a_b_c_d_人教_版.pdf"},
                                           // 0x81 0x5C is one GBK character whose second byte is a backslash.
                                           NameCase{"TrailByteBackslash", "x\x81\x5C", "e",
                                                    "x" + gbk::ToUtf8("\x81\x5C") + "_e.pdf"},
                                           // A lead byte pairs only with a trail byte; "/" never is one.
                                           NameCase{"LeadByteBeforeSlash", "\xAD/x", "e", kFffd + "_x_e.pdf"},
                                           NameCase{"LeadByteBeforeColon", "a\xAD:", "e", "a" + kFffd + "__e.pdf"},
                                           NameCase{"ControlCharacters", std::string("a\0b\r\n\x1B\x7F", 7), "e",
                                                    "a" + kFffd + "b" + kFffd + kFffd + kFffd + kFffd + "_e.pdf"},
                                           NameCase{"LeadingDot", ".hidden", "e", kFffd + "hidden_e.pdf"},
                                           NameCase{"DotDot", "..", "", kFffd + "._.pdf"},
                                           // 80 euro signs (0x80 each in GBK, three bytes each in UTF-8) and an
                                           // edition: a 254-byte name, legal as it stands.
                                           NameCase{"LongestLegalName", std::string(80, '\x80'), G("人教版"),
                                                    [] {
                                                      std::string euros;
                                                      for (int i = 0; i < 80; ++i) euros += "€";
                                                      return euros + "_人教版.pdf";
                                                    }()}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BookPaths, AddressAndFolder) {
  EXPECT_EQ(LocalPdfPath("/p/assets", G("数学"), G("人教版")), std::filesystem::path("/p/assets/数学_人教版.pdf"));
  EXPECT_EQ(BookFileName(std::string(80, '\x80'), G("人教版")).size(), 254u);
  EXPECT_EQ(PdfUrl("r.test:8443", "abc"), "https://r.test:8443/edu_product/esp/assets_document/abc.pkg/pdf.pdf");
}

}  // namespace
