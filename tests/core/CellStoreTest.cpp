// A grid's cell store keeps a text for any cell: far beyond the rows in
// use, in columns nobody sees, and never one for a negative place.
#include <gtest/gtest.h>

#include "grid/CellStore.h"

namespace {

TEST(CellStore, KeepsEveryTextWhereItWasWritten) {
  TCellStore cells;
  struct Write {
    int column, row;
    const char* text;
  };
  const Write writes[] = {{1, 1, "语文"}, {3, 1, "57"},          {3, 2999, "3000"},
                          {0, 0, "序号"}, {70, 5, "far column"}, {2, 5000000, "far row"},
                          {1, 1, "数学"}};
  for (const Write& w : writes) cells.SetText(w.column, w.row, w.text);
  EXPECT_EQ(cells.Text(1, 1), "数学") << "a second write replaces the first";
  EXPECT_EQ(cells.Text(3, 1), "57");
  EXPECT_EQ(cells.Text(3, 2999), "3000");
  EXPECT_EQ(cells.Text(0, 0), "序号");
  EXPECT_EQ(cells.Text(70, 5), "far column");
  EXPECT_EQ(cells.Text(2, 5000000), "far row");
  EXPECT_EQ(cells.Text(2, 1), "") << "never written";
  EXPECT_EQ(cells.Text(1, 3000), "");

  cells.SetText(-1, 4, "ignored");
  cells.SetText(4, -1, "ignored");
  EXPECT_EQ(cells.Text(-1, 4), "");
  EXPECT_EQ(cells.Text(4, -1), "");
  cells.SetText(70, 5, "");
  cells.SetText(3, 1, "");
  EXPECT_EQ(cells.Text(70, 5), "");
  EXPECT_EQ(cells.Text(3, 1), "");
}

}  // namespace
