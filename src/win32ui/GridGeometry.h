#pragma once
// Where a string grid's cells lie in its client area: the fixed header row
// and column 0 stay, the data rows scroll by whole rows from `TopRow` and
// the other columns sideways by `LeftOffset` pixels, passing under column
// 0. A pure decision from the grid's sizes, for painting and for finding
// what a press hit.

#include <vector>

struct TGridPoint {
  int Column = -1;
  int Row = -1;
};

struct TGridGeometry {
  static constexpr int GridLine = 1;  // after every cell, right and below
  // How near a header line a press starts widening its column.
  static constexpr int SizingReach = 3;

  std::vector<int> ColWidths;  // without their lines
  int RowHeight = 24;          // without its line
  int RowCount = 1;            // the header row included
  int TopRow = 1;              // the first data row shown
  int LeftOffset = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;

  int ColCount() const { return static_cast<int>(ColWidths.size()); }
  int ColWidth(int column) const;
  int ColumnLeft(int column) const;
  int RowTop(int row) const;
  // The data rows that fit below the header row; at least one.
  int VisibleDataRows() const;
  // Every column with its line.
  int TotalWidth() const;
  // The row under a client y, the header row 0 included; -1 below the rows.
  int RowAt(int y) const;
  // The cell under a client point; -1 for both outside the cells.
  TGridPoint CellAt(int x, int y) const;
  // The column whose right line lies under x in the header row; -1 for none.
  int SizingColumnAt(int x, int y) const;
  // The nearest top row and left offset the grid can scroll to.
  int ClampedTopRow(int topRow) const;
  int ClampedLeftOffset(int leftOffset) const;
};
