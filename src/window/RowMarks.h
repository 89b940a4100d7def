#pragma once
// What each row shows beside its book: the tick in column 0, kept by book
// id, and the mark of a book whose file is in the books folder. The grid
// asks for both while it paints.

#include <cstddef>
#include <optional>
#include <string>

#include "WindowState.h"
#include "grid/GridCellLook.h"

// What the list's context menu shows for the row it was opened on.
struct TBookMenu {
  int Row = 0;              // the row its book commands act on
  bool HasBook = false;     // the row holds a book
  bool HasTicks = false;    // some book is ticked
  std::string TickedCount;  // its first line
};

class TRowMarks {
 public:
  explicit TRowMarks(TWindowState& state) : s_(state) {}

  void Toggle(int row);
  void TickAllListed();
  void Clear();
  // Looks at the books folder again.
  void Refresh();

  bool RowTicked(int row) const;
  // The text colour of a row whose book is in the folder; none otherwise.
  std::optional<TRgb> RowTextColor(int row) const;
  bool InFolder(int record) const;
  // The menu over `pressedRow`, or over the current row when the press was
  // on no data row.
  TBookMenu MenuFor(std::optional<int> pressedRow) const;

 private:
  TWindowState& s_;
};
