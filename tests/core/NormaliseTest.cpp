/*
 * Checks NormaliseBook on a single record: a test assigns a raw GBK title and edition, normalises
 * that record in place and compares the fields. A table of cases covers series names, question
 * marks and the fixed editions; two tests after it pin the GBK bytes of the literals and what
 * stays in the title's buffer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/Normalise.h"
#include "support/Gbk.h"

namespace {

struct CleanUpCase {
  const char* name;
  std::string title;    // GBK, as stored before the clean-up
  std::string edition;  // GBK
  std::string expectedTitle;
  std::string expectedEdition;
};

void PrintTo(const CleanUpCase& c, std::ostream* os) { *os << c.name; }

class NormaliseTest : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(NormaliseTest, CleansTitleAndEdition) {
  const CleanUpCase& c = GetParam();
  auto books = std::make_unique<TBookTable>();
  (*books)[9].Title.Assign(c.title);
  (*books)[9].Edition.Assign(c.edition);
  NormaliseBook(*books, 9);
  // Hex, because an expected title can end in half a character.
  EXPECT_EQ(Hex((*books)[9].Title.View()), Hex(c.expectedTitle));
  EXPECT_EQ(Hex((*books)[9].Edition.View()), Hex(c.expectedEdition));
}

std::vector<CleanUpCase> Cases() {
  const std::string dot = "\xA1\xA4";
  const std::string a79(79, 'a');
  // The dot takes two bytes where the question mark took one, so after 79 letters just its first
  // byte fits the 80-byte field. In LifeSkillsWinsOverBlind the remaining title still begins with
  // 盲校, yet the edition stays the one ending in 生活.
  return {
      {"SeriesWithDot", G("义务教育教科书·数学"), G("人教版"), G("数学"), G("人教版")},
      {"SeriesWithSpacedDot", G("义务教育教科书 · 数学"), "", G("数学"), ""},
      {"SeriesAlone", G("义务教育教科书"), "", "", ""},
      {"GradeRangeSeries", G("义务教育三至六年级·科学"), "", G("科学"), ""},
      {"CompulsoryWithoutPattern", G("义务教育课程标准实验书"), "", G("义务教育课程标准实验书"), ""},
      {"SeniorHighKeepsTheDot", G("普通高中教科书·物理"), "", G("普高·物理"), ""},
      {"QuestionMarksInTitleAndEdition", G("语文") + "?" + G("阅读"), "a?b", G("语文·阅读"), "a" + dot + "b"},
      {"EightyByteTitleEndingInQuestionMark", a79 + "?", "", a79 + dot.substr(0, 1), ""},
      {"LifeSkillsWinsOverBlind", G("培智学校义务教育实验教科书生活盲校语文"), G("人教版"), G("盲校语文"),
       G("培智学校义务教育实验教科书生活")},
      {"BlindBothPatterns", G("盲校义务教育实验教科书数学盲校义务教育实验语文"), "", G("数学语文"),
       G("盲校义务教育实验教科书")},
      {"DeafWithoutSeriesKeepsTitle", G("聋校沟通与交往"), G("人教版"), G("聋校沟通与交往"),
       G("聋校义务教育实验教科书")},
      // B0 takes the series' first byte as its trail byte, so the series'
      // bytes are there but no character of it begins where they do.
      {"SeriesBytesAtATrailByte", "\xB0" + G("普通高中教科书"), "", "\xB0" + G("普通高中教科书"), ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Steps, NormaliseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// GBK takes two bytes for each of these characters: 15 give 30 and 11 give 22.
TEST(NormaliseLiterals, FixedEditionsHaveTheirGbkLengths) {
  EXPECT_EQ(G("培智学校义务教育实验教科书生活").size(), 30u);
  EXPECT_EQ(G("盲校义务教育实验教科书").size(), 22u);
  EXPECT_EQ(Hex(G("义务教育教科书·")), "D2 E5 CE F1 BD CC D3 FD BD CC BF C6 CA E9 A1 A4");
  EXPECT_EQ(Hex(G("普高")), "C6 D5 B8 DF");
}

TEST(Normalise, ShorterTitleLeavesTheOldBytesBehindItsLength) {
  auto books = std::make_unique<TBookTable>();
  const std::string original = G("义务教育教科书·数学");
  (*books)[1].Title.Assign(original);
  NormaliseBook(*books, 1);
  EXPECT_EQ((*books)[1].Title.Length, 4);
  // Reads 20 bytes straight from Data, past the new Length of 4: the first 4 are overwritten, the
  // other 16 are still the old title. A reader of Data must therefore go by Length.
  EXPECT_EQ(std::string((*books)[1].Title.Data, original.size()), G("数学") + original.substr(4));
}

}  // namespace
