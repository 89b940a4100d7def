#include <gtest/gtest.h>

#include "catalogue/PartFileList.h"
#include "support/Gbk.h"

namespace {

using List = std::optional<std::vector<std::string>>;

struct Case {
  const char* name;
  std::string text;
  List expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PartFileListTest : public ::testing::TestWithParam<Case> {};

TEST_P(PartFileListTest, ReadsTheList) { EXPECT_EQ(ReadPartFileList(GetParam().text), GetParam().expected); }

const std::vector<std::string> kTwo = {"https://h/p1.json", "https://h/p2.json"};

INSTANTIATE_TEST_SUITE_P(
    Lists, PartFileListTest,
    ::testing::Values(
        Case{"Empty", "", std::vector<std::string>{}},
        Case{"BareWithBlankAfterComma", "https://h/p1.json, https://h/p2.json", kTwo},
        Case{"BlankBeforeCommaStays", "https://h/p1.json ,https://h/p2.json",
             std::vector<std::string>{"https://h/p1.json ", "https://h/p2.json"}},
        Case{"DoubleQuoted", "\"https://h/p1.json\" , \"https://h/p2.json\"", kTwo},
        Case{"SingleQuoted", "'https://h/p1.json','https://h/p2.json'", kTwo},
        Case{"TwoCommasGiveAnEmptyElement", "a,,b", std::vector<std::string>{"a", "", "b"}},
        Case{"BlanksBetweenCommas", "a, \t,b", std::vector<std::string>{"a", "", "b"}},
        Case{"TrailingCommaAddsNothing", "a,b, \n", std::vector<std::string>{"a", "b"}},
        Case{"LeadingBlanksSkipped", " \r\n\f\ba", std::vector<std::string>{"a"}},
        Case{"InnerBlanksOfBareElementStay", "a b ", std::vector<std::string>{"a b "}},
        Case{"Escapes", R"("a\"b\\c\/d",x\u6570y)", std::vector<std::string>{"a\"b\\c/d", "x" + G("数") + "y"}},
        Case{"EscapeOfACharacterGbkLacks", R"(\u00a9)", std::vector<std::string>{"?"}},
        Case{"SurrogatePairIsOneCharacter", R"(a\ud83d\ude00b)", std::vector<std::string>{"a?b"}},
        Case{"LoneSurrogate", R"(a\ud800b)", std::vector<std::string>{"a?b"}},
        // 0x81 0x5C and 0x81 0x5D are GBK characters whose second byte is
        // a backslash or a bracket.
        Case{"TrailBytesAreNoSyntax", "x\x81\x5Cy,\x81]z", std::vector<std::string>{"x\x81\x5Cy", "\x81]z"}},
        Case{"UnclosedQuote", "\"https://h/p1.json", std::nullopt},
        Case{"TextAfterQuotedElement", "\"a\" b", std::nullopt}, Case{"TextAfterTheArray", "a]b", std::nullopt},
        Case{"BadEscape", "a\\qb", std::nullopt}));

}  // namespace
