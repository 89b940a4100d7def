#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/TerminalText.h"
#include "download/TransferRate.h"

namespace {

using namespace std::chrono_literals;

struct WidthCase {
  const char* text;
  int width;
  int fitTo;
  const char* fitted;
};

class TerminalWidth : public ::testing::TestWithParam<WidthCase> {};

// Chinese characters take two columns; a cut never splits one, and leaves
// room for the ellipsis.
TEST_P(TerminalWidth, MeasuresAndFitsByColumns) {
  const WidthCase& c = GetParam();
  EXPECT_EQ(cli::DisplayWidth(c.text), c.width);
  EXPECT_EQ(cli::FitToWidth(c.text, c.fitTo), c.fitted);
  EXPECT_LE(cli::DisplayWidth(cli::FitToWidth(c.text, c.fitTo)), c.fitTo);
}

INSTANTIATE_TEST_SUITE_P(Texts, TerminalWidth,
                         ::testing::Values(WidthCase{"abc", 3, 3, "abc"}, WidthCase{"数学", 4, 4, "数学"},
                                           WidthCase{"数学七年级", 10, 6, "数学…"},
                                           WidthCase{"数学七年级", 10, 7, "数学七…"},
                                           WidthCase{"普高·物理", 9, 9, "普高·物理"},
                                           WidthCase{"（上册）", 8, 5, "（上…"}, WidthCase{"", 0, 1, ""}));

// Every ill-formed sequence becomes one U+FFFD: the longest start of a
// well-formed sequence, or a single byte; what is well-formed stays.
TEST(TerminalText, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string r = "\uFFFD";
  const std::vector<Case> cases = {
      {"well-formed", "数学 a\u00B7\U0001F600", "数学 a\u00B7\U0001F600"},
      {"a folder named in Latin-1", "/tmp/\xe9\xff/x", "/tmp/" + r + r + "/x"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"overlong slash", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"cut three-byte character", "\xE6\x95x", r + "x"},
      {"cut at the end", "\xF0\x9F\x98", r},
      {"lead byte that never starts one", "\xF5\xFE\xFF", r + r + r},
      {"controls stay", "a\x1b[31m\n", "a\x1b[31m\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::WellFormedUtf8(c.in), c.out) << c.name;
}

// Control characters show as signs, so that a title can neither move the
// cursor nor recolour the terminal; everything else shows as it is.
TEST(TerminalText, ControlCharactersBecomeVisibleSigns) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"a colour escape", "\x1b[31m数学", "\u241B[31m数学"},
      {"NUL, tab, line feed, carriage return", std::string("a\0\t\n\rb", 6), "a\u2400\u2409\u240A\u240Db"},
      {"unit separator and DEL", "\x1f\x7f", "\u241F\u2421"},
      {"a C1 control sequence introducer", "\u009B31m", "\uFFFD31m"},
      {"ill-formed bytes", "\x9b\xe9", "\uFFFD\uFFFD"},
      {"text as it is", "普高·物理 (A)～", "普高·物理 (A)～"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::VisibleText(c.in), c.out) << c.name;
}

TEST(TerminalText, SizesAndDurationsAsDownloadToolsShowThem) {
  EXPECT_EQ(cli::ByteSize(999), "999 B");
  EXPECT_EQ(cli::ByteSize(20800), "20.8 kB");
  EXPECT_EQ(cli::ByteSize(20971520), "21.0 MB");
  EXPECT_EQ(cli::ByteSize(999960), "1.0 MB");
  EXPECT_EQ(cli::Duration(7), "0:07");
  EXPECT_EQ(cli::Duration(754), "12:34");
  EXPECT_EQ(cli::Duration(3723), "1:02:03");
}

TEST(TransferRate, AveragesTheLastSecondsAndStartsOverWhenTheCountFalls) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  download::TTransferRate rate;
  rate.Add(t0, 0);
  EXPECT_EQ(rate.BytesPerSecond(), std::nullopt) << "one count is no rate";
  rate.Add(t0 + 1s, 1000);
  rate.Add(t0 + 2s, 2000);
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 1000);
  EXPECT_EQ(rate.SecondsLeft(10000), 8);
  // Faster now: after the window has passed, only the new pace counts.
  for (int s = 3; s <= 8; ++s) rate.Add(t0 + std::chrono::seconds(s), 2000 + (s - 2) * 4000);
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 4000);
  // The server sent the book again from its start.
  rate.Add(t0 + 9s, 500);
  EXPECT_EQ(rate.BytesPerSecond(), std::nullopt);
  EXPECT_EQ(rate.SecondsLeft(10000), std::nullopt);
}

// Without --jobs a download finds its own pace; with it, the count is fixed.
TEST(CliOptions, DownloadRunsAtItsOwnPaceUnlessJobsFixesTheCount) {
  const char* own[] = {"chengye-textbooks-cli", "download"};
  const char* four[] = {"chengye-textbooks-cli", "download", "--jobs", "4"};
  EXPECT_EQ(std::get<cli::TCliOptions>(cli::ParseCliArguments(2, own)).Jobs, std::nullopt);
  EXPECT_EQ(std::get<cli::TCliOptions>(cli::ParseCliArguments(4, four)).Jobs, 4);
}

}  // namespace
