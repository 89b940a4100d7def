#include <gtest/gtest.h>

#include <set>

#include "support/Gbk.h"
#include "text/CodePage.h"
#include "text/GbkText.h"
#include "text/ShortString.h"
#include "text/TextToInt.h"

namespace {

struct IntCase {
  const char* text;
  int fallback;
  int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.text; }

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, ReadsAsTheProgramReadsNumbers) {
  const IntCase& c = GetParam();
  EXPECT_EQ(TextToInt(c.text, c.fallback), c.expected) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToIntTest,
                         ::testing::Values(IntCase{"57", 1, 57}, IntCase{"  12", 1, 12}, IntCase{"\t5", 1, 5},
                                           IntCase{"+7", 1, 7}, IntCase{"-3", 1, -3}, IntCase{"$1F", 0, 31},
                                           IntCase{"x1f", 0, 31}, IntCase{"0x1F", 0, 31}, IntCase{"-$10", 0, -16},
                                           IntCase{"$FFFFFFFF", 0, -1}, IntCase{"2147483647", 0, 2147483647},
                                           IntCase{"-2147483648", 0, -2147483647 - 1},
                                           // everything below is not a number: the caller's default
                                           IntCase{"", 1, 1}, IntCase{" ", 1, 1}, IntCase{"-", 0, 0},
                                           IntCase{"0x", 0, 0}, IntCase{"12a", 1, 1}, IntCase{"12 ", 1, 1},
                                           IntCase{"2147483648", 1, 1}, IntCase{"$100000000", 0, 0},
                                           IntCase{"abc", 0, 0}, IntCase{"1.5", 1, 1}));

TEST(CodePage, MiddleDotEuroAndChineseHaveTheirCp936Bytes) {
  EXPECT_EQ(Hex(*gbk::FromUtf8("·")), "A1 A4");
  EXPECT_EQ(Hex(*gbk::FromUtf8("€")), "80");
  EXPECT_EQ(Hex(*gbk::FromUtf8("版")), "B0 E6");
  EXPECT_EQ(Hex(*gbk::FromUtf8("a—b")), "61 A1 AA 62");
}

TEST(CodePage, CharactersGbkLacksBecomeQuestionMarksOneEach) {
  EXPECT_EQ(*gbk::FromUtf8("数©学"), G("数") + "?" + G("学"));
  EXPECT_EQ(*gbk::FromUtf8("x・y"), "x?y");
  // A four-byte character is well-formed UTF-8 that GBK lacks, like any other.
  EXPECT_EQ(*gbk::FromUtf8("A\xF0\x9F\x98\x80"
                           "B"),
            "A?B");
}

TEST(CodePage, MalformedUtf8GivesNothing) {
  EXPECT_FALSE(gbk::FromUtf8("ab\xC3").has_value());  // cut short
  EXPECT_FALSE(gbk::FromUtf8("\xE6\x95"
                             "x")
                   .has_value());                           // continuation missing
  EXPECT_FALSE(gbk::FromUtf8("\xED\xA0\x80").has_value());  // surrogate
  EXPECT_FALSE(gbk::FromUtf8("\xC0\xAF").has_value());      // overlong
  EXPECT_EQ(*gbk::FromUtf8(""), "");
}

TEST(CodePage, GbkToUtf8NeverFails) {
  EXPECT_EQ(gbk::ToUtf8(G("人教版·数学")), "人教版·数学");
  EXPECT_EQ(gbk::ToUtf8("\x80"), "€");
  EXPECT_EQ(gbk::ToUtf8("a\xFF"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A title cut between the two bytes of a character.
  EXPECT_EQ(gbk::ToUtf8(G("数学").substr(0, 3)), "数\xEF\xBF\xBD");
}

// Every GBK character comes back as itself through UTF-8, and no two of
// them share a character.
TEST(CodePage, EveryDoubleByteCharacterRoundTrips) {
  int characters = 0;
  std::set<std::string> seen;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = gbk::ToUtf8(code);
      if (utf8.starts_with("\xEF\xBF\xBD")) continue;  // no character at this code
      ++characters;
      EXPECT_TRUE(seen.insert(utf8).second) << Hex(code);
      EXPECT_EQ(gbk::FromUtf8(utf8), code) << Hex(code);
    }
  EXPECT_EQ(characters, 21791) << "code page 936 as iconv's CP936 has it";
}

// The user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) hold no
// character, and the private-use characters iconv would put there have no
// GBK form.
TEST(CodePage, UserDefinedAreasAreNoCharacters) {
  for (const char* code : {"\xAA\xA1", "\xFE\xFE", "\xA1\x40", "\xA7\xA0"})
    EXPECT_TRUE(gbk::ToUtf8(code).starts_with("\xEF\xBF\xBD")) << Hex(code);
  EXPECT_EQ(*gbk::FromUtf8("\xEE\x80\x80"), "?");  // U+E000
}

TEST(CodePage, LiteralRefusesTextWithoutGbkForm) {
  EXPECT_EQ(gbk::Literal("高中?"), G("高中") + "?");
  EXPECT_THROW(gbk::Literal("©"), std::logic_error);
}

TEST(ShortString, CutsByBytesAndKeepsLeftovers) {
  TShortString<4> s{};
  s.Assign(G("数学课"));  // six bytes
  EXPECT_EQ(s.Length, 4);
  EXPECT_EQ(s.View(), G("数学"));

  s.Assign(G("语文").substr(0, 3));  // ends inside a character
  EXPECT_EQ(s.Length, 3);
  EXPECT_EQ(s.View(), G("语文").substr(0, 3));

  s.Assign("a");
  EXPECT_EQ(s.View(), "a");
  EXPECT_EQ(std::string_view(s.Data, 4), "a" + G("语文").substr(1, 2) + G("学").substr(1, 1));
}

TEST(ShortString, LengthByteBeyondCapacityIsClamped) {
  TShortString<4> s{};
  s.Length = 200;
  EXPECT_EQ(s.View().size(), 4u);
}

TEST(GbkText, ContainsComparesBytesAtAnyPosition) {
  const std::string text = G("啊·");  // B0 A1 A1 A4
  EXPECT_TRUE(gbk::Contains(text, "\xA1\xA1"));
  EXPECT_FALSE(gbk::Contains(text, ""));
  EXPECT_FALSE(gbk::Contains("", "a"));
}

TEST(GbkText, ReplaceMatchesOnlyWhereACharacterBegins) {
  // "　" (A1 A1) spans the trail byte of 啊 and the lead byte of ·.
  EXPECT_EQ(gbk::ReplaceAll(G("啊·"), G("　"), "X"), G("啊·"));
  EXPECT_EQ(gbk::ReplaceAll(G("啊　·"), G("　"), "X"), G("啊") + "X" + G("·"));
}

TEST(GbkText, ReplaceDoesNotRescanWhatItInserted) {
  EXPECT_EQ(gbk::ReplaceAll("a?b?", "?", G("·")), "a" + G("·") + "b" + G("·"));
  EXPECT_EQ(gbk::ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(gbk::ReplaceAll("abab", "ab", ""), "");
  EXPECT_EQ(gbk::ReplaceAll("xyz", "", "q"), "xyz");
}

}  // namespace
