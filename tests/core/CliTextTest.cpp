#include <gtest/gtest.h>

#include "cli/TerminalText.h"
#include "cli/TransferRate.h"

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
  cli::TTransferRate rate;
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

}  // namespace
