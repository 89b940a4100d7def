#include "GridGeometry.h"

#include <algorithm>

int TGridGeometry::ColWidth(int column) const {
  return column >= 0 && column < ColCount() ? ColWidths[static_cast<std::size_t>(column)] : 0;
}

int TGridGeometry::ColumnLeft(int column) const {
  int x = 0;
  for (int c = 0; c < column; ++c) x += ColWidth(c) + GridLine;
  return column == 0 ? 0 : x - LeftOffset;
}

int TGridGeometry::RowTop(int row) const {
  if (row == 0) return 0;
  return (RowHeight + GridLine) * (1 + row - TopRow);
}

int TGridGeometry::VisibleDataRows() const {
  const int pitch = RowHeight + GridLine;
  return std::max(1, (ClientHeight - pitch) / pitch);
}

int TGridGeometry::TotalWidth() const {
  int total = 0;
  for (int c = 0; c < ColCount(); ++c) total += ColWidth(c) + GridLine;
  return total;
}

int TGridGeometry::RowAt(int y) const {
  const int pitch = RowHeight + GridLine;
  if (y < 0) return -1;
  const int row = y < pitch ? 0 : TopRow + (y - pitch) / pitch;
  return row < RowCount ? row : -1;
}

TGridPoint TGridGeometry::CellAt(int x, int y) const {
  const int row = RowAt(y);
  if (row < 0 || x < 0) return {};
  for (int c = 0; c < ColCount(); ++c) {
    // The scrolled columns pass under the fixed one.
    if (c > 0 && x < ColWidth(0) + GridLine) break;
    const int left = ColumnLeft(c);
    if (x >= left && x < left + ColWidth(c) + GridLine) return {c, row};
  }
  return {};
}

int TGridGeometry::SizingColumnAt(int x, int y) const {
  if (y < 0 || y >= RowHeight + GridLine) return -1;
  for (int c = 0; c < ColCount(); ++c) {
    const int line = ColumnLeft(c) + ColWidth(c);
    if (x >= line - SizingReach && x <= line + SizingReach) return c;
  }
  return -1;
}

int TGridGeometry::ClampedTopRow(int topRow) const {
  return std::clamp(topRow, 1, std::max(1, RowCount - VisibleDataRows()));
}

int TGridGeometry::ClampedLeftOffset(int leftOffset) const {
  return std::clamp(leftOffset, 0, std::max(0, TotalWidth() - ClientWidth));
}
