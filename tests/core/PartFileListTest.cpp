/*
 * Checks how ReadPartFileList takes apart a comma-separated list of part file addresses. Each row
 * of one table holds a text and the result expected of it, and a single parameterised test
 * compares the whole result, so a missing, extra or reordered element fails as well as a wrong
 * one.
 */
#include <gtest/gtest.h>

#include "catalogue/PartFileList.h"
#include "support/Gbk.h"

namespace {

using List = std::optional<std::vector<std::string>>;

struct ListCase {
  const char* name;
  std::string text;
  // Null means the text is refused as a whole; an empty vector is a good list without elements, as
  // the text "" gives.
  List expected;
};

// GoogleTest finds this overload through the type's namespace and prints a failing row by its
// name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PartFileListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PartFileListTest, ReadsTheList) { EXPECT_EQ(ReadPartFileList(GetParam().text), GetParam().expected); }

const std::vector<std::string> kTwo = {"https://h/p1.json", "https://h/p2.json"};

// Blanks before an element are dropped, but those after a bare one belong to it: "a b " stays four
// characters long. A comma closes an element rather than opening the next, so "a,,b" has three
// elements while "a,b, \n" has two.
INSTANTIATE_TEST_SUITE_P(
    Lists, PartFileListTest,
    ::testing::Values(
        ListCase{"Empty", "", std::vector<std::string>{}},
        ListCase{"BareWithBlankAfterComma", "https://h/p1.json, https://h/p2.json", kTwo},
        ListCase{"BlankBeforeCommaStays", "https://h/p1.json ,https://h/p2.json",
                 std::vector<std::string>{"https://h/p1.json ", "https://h/p2.json"}},
        ListCase{"DoubleQuoted", "\"https://h/p1.json\" , \"https://h/p2.json\"", kTwo},
        ListCase{"SingleQuoted", "'https://h/p1.json','https://h/p2.json'", kTwo},
        ListCase{"TwoCommasGiveAnEmptyElement", "a,,b", std::vector<std::string>{"a", "", "b"}},
        ListCase{"BlanksBetweenCommas", "a, \t,b", std::vector<std::string>{"a", "", "b"}},
        ListCase{"TrailingCommaAddsNothing", "a,b, \n", std::vector<std::string>{"a", "b"}},
        ListCase{"LeadingBlanksSkipped", " \r\n\f\ba", std::vector<std::string>{"a"}},
        ListCase{"InnerBlanksOfBareElementStay", "a b ", std::vector<std::string>{"a b "}},
        ListCase{"Escapes", R"("a\"b\\c\/d",x\u6570y)", std::vector<std::string>{"a\"b\\c/d", "x" + G("数") + "y"}},
        ListCase{"EscapeOfACharacterGbkLacks", R"(\u00a9)", std::vector<std::string>{"?"}},
        ListCase{"SurrogatePairIsOneCharacter", R"(a\ud83d\ude00b)", std::vector<std::string>{"a?b"}},
        ListCase{"LoneSurrogate", R"(a\ud800b)", std::vector<std::string>{"a?b"}},
        // 0x81 0x5C and 0x81 0x5D are GBK characters whose second byte is
        // a backslash or a bracket.
        ListCase{"TrailBytesAreNoSyntax", "x\x81\x5Cy,\x81]z", std::vector<std::string>{"x\x81\x5Cy", "\x81]z"}},
        ListCase{"UnclosedQuote", "\"https://h/p1.json", std::nullopt},
        ListCase{"TextAfterQuotedElement", "\"a\" b", std::nullopt}, ListCase{"TextAfterTheArray", "a]b", std::nullopt},
        ListCase{"BadEscape", "a\\qb", std::nullopt}));

}  // namespace
