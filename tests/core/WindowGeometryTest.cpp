// The windows' geometry that follows a rule, the same in both: column 0's
// width, the rows of text that draw whole and apart, and where the window
// lands on a screen.
#include <gtest/gtest.h>

#include "grid/ColumnZero.h"
#include "grid/TextRows.h"
#include "window/WindowPlacement.h"

namespace {

// Box, the widest row number and a margin either side; never under 40.
TEST(ColumnZero, HoldsTheBoxAndTheWidestRowNumber) {
  struct Case {
    int rows;
    int digit;
    int dpi;
    int width;
  };
  for (const Case& c : {Case{1, 7, 96, 40}, Case{10, 7, 96, 40}, Case{3000, 7, 96, 16 + 28 + 4},
                        Case{3001, 7, 96, 16 + 28 + 4}, Case{10001, 7, 96, 16 + 35 + 4}, Case{30001, 7, 96, 55},
                        Case{100001, 7, 96, 16 + 42 + 4}, Case{3000, 5, 96, 40}, Case{3000, 10, 144, 24 + 40 + 6},
                        Case{2, 10, 144, 60}, Case{3000, 14, 192, 32 + 56 + 8}})
    EXPECT_EQ(ColumnZeroWidth(c.rows, c.digit, c.dpi), c.width) << c.rows << " rows, " << c.dpi << " dpi";
  EXPECT_EQ(AtDensity(15, 144), 23);
  EXPECT_EQ(AtDensity(5, 144), 8);
  EXPECT_EQ(AtDensity(40, 120), 50);
}

// A Han face at 12 pixels inks all twelve rows (and the odd one beyond):
// its items get a blank row between them, its labels the rows they need.
TEST(TextRows, InkDrawsWholeWithItsBlankRowsCentred) {
  struct Case {
    int design, above, below, gap;
    int height, baseline;
  };
  for (const Case& c :
       {Case{12, 10, 2, 1, 13, 10}, Case{12, 11, 2, 1, 14, 11}, Case{12, 9, 1, 1, 12, 10}, Case{12, 10, 2, 0, 12, 10},
        Case{12, 12, 3, 0, 15, 12}, Case{18, 15, 3, 1, 19, 15}, Case{20, 10, 2, 1, 20, 14}, Case{12, 0, 0, 1, 12, 6}})
    EXPECT_EQ((std::pair{FitTextRow(c.design, c.above, c.below, c.gap).Height,
                         FitTextRow(c.design, c.above, c.below, c.gap).Baseline}),
              (std::pair{c.height, c.baseline}))
        << c.design << " " << c.above << "+" << c.below << " gap " << c.gap;
}

TEST(WindowPlacement, CentredWhereItFitsAndFromTheTopLeftWhereItDoesNot) {
  struct Case {
    const char* name;
    TScreenRect work;
    int width, height;
    TScreenRect frame;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1920, 1040}, 1163, 750, {378, 145, 1163, 750}},
      {"fits beside a left panel", {64, 0, 1856, 1080}, 1163, 750, {64 + 346, 165, 1163, 750}},
      {"too big either way", {0, 0, 1400, 1000}, 1736, 1105, {0, 0, 1400, 1000}},
      {"too wide only", {0, 40, 1280, 984}, 1736, 900, {0, 40 + 42, 1280, 900}},
      {"too high only", {0, 0, 1920, 1040}, 1736, 1105, {92, 0, 1736, 1040}},
      {"a second monitor", {1920, 0, 1280, 1024}, 1163, 750, {1920 + 58, 137, 1163, 750}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceInWorkArea(c.work, c.width, c.height), c.frame) << c.name;
}

}  // namespace
