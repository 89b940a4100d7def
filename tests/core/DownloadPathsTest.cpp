#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "files/NameRule.h"
#include "support/BooksFixture.h"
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

TEST(BookPaths, Address) {
  EXPECT_EQ(PdfUrl("r.test:8443", "abc"), "https://r.test:8443/edu_product/esp/assets_document/abc.pkg/pdf.pdf");
}

struct NamesCase {
  const char* name;
  std::vector<FixtureBook> books;
  std::vector<std::string> files;  // record by record
  platform::TNameRule rule = platform::TNameRule::Posix;
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class BookNamesTest : public ::testing::TestWithParam<NamesCase> {};

// Every book a name of its own; a title and edition of one book alone keep
// the name books have always had; a record listed twice (one id) is one book
// and one file.
TEST_P(BookNamesTest, NoTwoBooksShareAFile) {
  const NamesCase& c = GetParam();
  const auto table = BooksTable(c.books);
  const TBookNames names(*table, c.rule);
  for (std::size_t r = 1; r <= c.books.size(); ++r) {
    EXPECT_EQ(names.NameOf(static_cast<int>(r)), c.files[r - 1]) << "record " << r;
    const auto& owners = names.RecordsNamed(c.files[r - 1]);
    EXPECT_NE(std::find(owners.begin(), owners.end(), static_cast<int>(r)), owners.end()) << "record " << r;
    for (const int other : owners)
      EXPECT_EQ(table->operator[](other).Id.View(), table->operator[](static_cast<int>(r)).Id.View());
  }
}

const std::string kUuidA = "0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b";
const std::string kUuidB = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";

INSTANTIATE_TEST_SUITE_P(
    Catalogues, BookNamesTest,
    ::testing::Values(
        NamesCase{"TitleAndEditionOfOneBookAlone",
                  {{"数学", "人教版", kUuidA}, {"数学", "北师大版", kUuidB}},
                  {"数学_人教版.pdf", "数学_北师大版.pdf"}},
        NamesCase{"SharedTitleAndEditionGetIdPrefixes",
                  {{"语文三年级下册", "统编版", kUuidA}, {"数学", "人教版"}, {"语文三年级下册", "统编版", kUuidB}},
                  {"语文三年级下册_统编版[0f1e2d3c].pdf", "数学_人教版.pdf", "语文三年级下册_统编版[9a8b7c6d].pdf"}},
        NamesCase{"PrefixesGrowUntilTheyTellTheBooksApart",
                  {{"书", "版", "12345678-aaaa"}, {"书", "版", "12345678-abbb"}, {"书", "版", "9"}},
                  {"书_版[12345678-aa].pdf", "书_版[12345678-ab].pdf", "书_版[9].pdf"}},
        NamesCase{"OneIdListedTwiceIsOneBook",
                  {{"书", "版", kUuidA},
                   {"书", "版", kUuidA},
                   {"册", "版", kUuidB},
                   {"册", "版", kUuidB},
                   {"册", "版", kUuidA}},
                  {"书_版.pdf", "书_版.pdf", "册_版[9a8b7c6d].pdf", "册_版[9a8b7c6d].pdf", "册_版[0f1e2d3c].pdf"}},
        // Two titles that become one name in the folder share it as surely
        // as one title does.
        NamesCase{"TitlesThatBecomeOneName",
                  {{"a/b", "e", kUuidA}, {"a:b", "e", kUuidB}},
                  {"a_b_e[0f1e2d3c].pdf", "a_b_e[9a8b7c6d].pdf"}},
        NamesCase{"AMarkedNameNeverTakesAnotherBooksName",
                  {{"书", "版[0f1e2d3c]", "x"}, {"书", "版", kUuidA}, {"书", "版", kUuidB}},
                  {"书_版[0f1e2d3c].pdf", "书_版[0f1e2d3c-].pdf", "书_版[9a8b7c6d-].pdf"}},
        NamesCase{"IdsThatOnlyDifferWhereANameCannotShowIt",
                  {{"书", "版", "a/b"}, {"书", "版", "a:b"}},
                  {"书_版[a_b~3a8e75c1].pdf", "书_版[a_b~08bd8540].pdf"}},
        // Windows keeps names apart as its file systems do: letters of
        // either case, once its forbidden characters are "_", are one name;
        // a device's name is mended, and the mended name is one of them.
        NamesCase{"LetterCaseKeepsLinuxNamesApart",
                  {{"English ABC", "人教版", kUuidA}, {"English abc", "人教版", kUuidB}},
                  {"English ABC_人教版.pdf", "English abc_人教版.pdf"}},
        NamesCase{"LetterCaseIsOneWindowsName",
                  {{"English ABC", "人教版", kUuidA}, {"English abc", "人教版", kUuidB}},
                  {"English ABC_人教版[0f1e2d3c].pdf", "English abc_人教版[9a8b7c6d].pdf"},
                  platform::TNameRule::Windows},
        NamesCase{"GreekCyrillicAndFullWidthCase",
                  {{"αβ", "版", kUuidA}, {"ΑΒ", "版", kUuidB}, {"Ｅ版", "б", kUuidA}, {"ｅ版", "Б", kUuidB}},
                  {"αβ_版[0f1e2d3c].pdf", "ΑΒ_版[9a8b7c6d].pdf", "Ｅ版_б[0f1e2d3c].pdf", "ｅ版_Б[9a8b7c6d].pdf"},
                  platform::TNameRule::Windows},
        NamesCase{"ForbiddenCharactersOnWindows",
                  {{"a?b", "e", kUuidA}, {"a*b", "e", kUuidB}},
                  {"a_b_e[0f1e2d3c].pdf", "a_b_e[9a8b7c6d].pdf"},
                  platform::TNameRule::Windows},
        NamesCase{"DeviceNamesOnWindows",
                  {{"COM1.一年级", "人教版", kUuidA}, {"nul.", "人教版", kUuidB}, {"AUX", "人教版"}, {"Con .x", "版"}},
                  {"_COM1.一年级_人教版.pdf", "_nul._人教版.pdf", "AUX_人教版.pdf", "_Con .x_版.pdf"},
                  platform::TNameRule::Windows},
        NamesCase{"DeviceNamesOnLinux",
                  {{"COM1.一年级", "人教版", kUuidA}, {"_COM1.一年级", "人教版", kUuidB}},
                  {"COM1.一年级_人教版.pdf", "_COM1.一年级_人教版.pdf"}},
        NamesCase{"AMendedNameIsGroupedWithTheNameItBecame",
                  {{"COM1.一年级", "人教版", kUuidA}, {"_com1.一年级", "人教版", kUuidB}},
                  {"_COM1.一年级_人教版[0f1e2d3c].pdf", "_com1.一年级_人教版[9a8b7c6d].pdf"},
                  platform::TNameRule::Windows}),
    [](const auto& p) { return std::string(p.param.name); });

// Windows: a file on disk is a book's whatever the case of its name, and a
// former name differing only in case is the current one.
TEST(BookNames, AWindowsNameMatchesInEitherCase) {
  const auto table = BooksTable({{"English ABC", "人教版", kUuidA}, {"Maths", "人教版", kUuidB}});
  const TBookNames windows(*table, platform::TNameRule::Windows), linux(*table, platform::TNameRule::Posix);
  EXPECT_EQ(windows.RecordsNamed("ENGLISH abc_人教版.PDF"), std::vector<int>{1});
  EXPECT_EQ(windows.RecordsNamed("maths_人教版.pdf"), std::vector<int>{2});
  EXPECT_TRUE(linux.RecordsNamed("maths_人教版.pdf").empty());
  for (const std::string& former : windows.FormerNamesOf(1))
    EXPECT_FALSE(windows.SameFile(former, "english abc_人教版.pdf"));
}

struct NameRuleCase {
  const char* given;
  const char* windows;  // as Windows may name it
  bool device;
};

class NameRuleTest : public ::testing::TestWithParam<NameRuleCase> {};

// The rule alone, for any name: Linux keeps every name as it is.
TEST_P(NameRuleTest, MendsWhatWindowsWouldTakeForADeviceOrCut) {
  const NameRuleCase& c = GetParam();
  EXPECT_EQ(MendedFileName(c.given, platform::TNameRule::Windows), c.windows);
  EXPECT_EQ(NamesDevice(c.given, platform::TNameRule::Windows), c.device);
  EXPECT_EQ(MendedFileName(c.given, platform::TNameRule::Posix), c.given);
  EXPECT_FALSE(NamesDevice(c.given, platform::TNameRule::Posix));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameRuleTest,
    ::testing::Values(NameRuleCase{"书_版.pdf", "书_版.pdf", false}, NameRuleCase{"CON", "_CON", true},
                      NameRuleCase{"con.pdf", "_con.pdf", true}, NameRuleCase{"Prn.x.y", "_Prn.x.y", true},
                      NameRuleCase{"AUX .txt", "_AUX .txt", true}, NameRuleCase{"NUL...pdf", "_NUL...pdf", true},
                      NameRuleCase{"COM0.a", "_COM0.a", true}, NameRuleCase{"com9", "_com9", true},
                      NameRuleCase{"LPT1.一年级_人教版.pdf", "_LPT1.一年级_人教版.pdf", true},
                      NameRuleCase{"COM¹.pdf", "_COM¹.pdf", true}, NameRuleCase{"lpt³", "_lpt³", true},
                      NameRuleCase{"COM10.pdf", "COM10.pdf", false}, NameRuleCase{"COM.pdf", "COM.pdf", false},
                      NameRuleCase{"COM⁴.pdf", "COM⁴.pdf", false}, NameRuleCase{"CONSOLE.pdf", "CONSOLE.pdf", false},
                      NameRuleCase{"AUX_人教版.pdf", "AUX_人教版.pdf", false},
                      NameRuleCase{"_CON.pdf", "_CON.pdf", false}, NameRuleCase{"书. .", "书", false},
                      NameRuleCase{"NUL. ", "_NUL", true}, NameRuleCase{"a?b*c.pdf", "a_b_c.pdf", false},
                      NameRuleCase{"...", "_", false}));

// Windows compares names as CompareStringOrdinal ignoring case does: each
// character's upper case, one to one, nothing outside the BMP folded.
TEST(NameRule, WindowsKeysIgnoreCaseOneCharacterToOne) {
  using platform::TNameRule;
  EXPECT_EQ(FileNameKey("English abc.pdf", TNameRule::Windows), "ENGLISH ABC.PDF");
  EXPECT_EQ(FileNameKey("αβγ ёж ｅ ⅳ ǆ", TNameRule::Windows), "ΑΒΓ ЁЖ Ｅ Ⅳ Ǆ");
  EXPECT_EQ(FileNameKey("ß 语文 ①", TNameRule::Windows), "ß 语文 ①") << "no letter becomes two, no sign changes";
  EXPECT_EQ(FileNameKey("\xF0\x90\x90\xA8", TNameRule::Windows), "\xF0\x90\x90\xA8") << "nothing outside the BMP";
  EXPECT_EQ(FileNameKey("English abc.pdf", TNameRule::Posix), "English abc.pdf");
}

// The names follow from the catalogue's books, not from their order: the
// next start, or the companion, names them the same.
TEST(BookNames, OrderOfTheRecordsChangesNoName) {
  std::vector<FixtureBook> books = {
      {"语文", "统编版", kUuidA}, {"语文", "统编版", kUuidB}, {"语文", "统编版", "0f1e2d3c-ffff"}, {"数学", "人教版"}};
  const auto forward = BooksTable(books);
  std::vector<FixtureBook> reversed(books.rbegin(), books.rend());
  const auto backward = BooksTable(reversed);
  const TBookNames first(*forward), second(*backward);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(first.NameOf(r), second.NameOf(5 - r)) << "record " << r;
  EXPECT_EQ(first.NameOf(1), "语文_统编版[0f1e2d3c-4].pdf");
}

// What a book's file may have been called before: plainly, or with a
// longer or shorter prefix of its id. A file under any other name is never
// taken for it.
TEST(BookNames, FormerNamesAreThePlainNameAndTheOtherPrefixes) {
  const auto table = BooksTable({{"书", "版", "0123456789a"}, {"书", "版", "0123456789b"}, {"册", "版", "abcdefghij"}});
  const TBookNames names(*table);
  EXPECT_EQ(names.FormerNamesOf(1), (std::vector<std::string>{"书_版.pdf", "书_版[01234567].pdf",
                                                              "书_版[012345678].pdf", "书_版[0123456789].pdf"}));
  EXPECT_EQ(names.FormerNamesOf(3),
            (std::vector<std::string>{"册_版[abcdefgh].pdf", "册_版[abcdefghi].pdf", "册_版[abcdefghij].pdf"}));
  EXPECT_TRUE(names.RecordsNamed("书_版.pdf").empty());
  EXPECT_TRUE(names.RecordsNamed("书_版[0123456789a].pdf.part").empty());
  EXPECT_THROW(names.NameOf(4), std::out_of_range);
}

}  // namespace
