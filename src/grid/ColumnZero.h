#pragma once
// How wide a book grid's column 0 is: the check box and, beside it, the
// widest row number the grid shows, with a margin either side of the
// number, and never narrower than its 40 pixels. Every size is at the
// screen's density: `digitAdvance` as measured in the grid's font there.

// Pixels at 96 dots per inch, at `dpi`, rounded to the nearest.
int AtDensity(int pixels, int dpi);

// Column 0's width for a grid of `rowCount` rows (the header row
// included), whose last row number is rowCount - 1.
int ColumnZeroWidth(int rowCount, int digitAdvance, int dpi);

// Room the row number leaves for the check box, and the box itself, at 96
// dots per inch.
inline constexpr int CheckBoxRoom = 16;
