#pragma once
#include <string_view>

// What the catalogue code needs of the window: the book list's cells and row
// count, and the status bar's panels. All texts are GBK.
class TCatalogueView {
 public:
  virtual ~TCatalogueView() = default;

  // The list keeps a text for any cell, also beyond its row count; setting
  // the row count (header row included) neither clears nor moves a text.
  virtual void SetCell(int column, int row, std::string_view text) = 0;
  virtual void SetRowCount(int rows) = 0;

  virtual void SetStatusText(int panel, std::string_view text) = 0;
  // Shows the status texts at once, before long work on this thread goes on.
  virtual void RepaintStatus() = 0;
};

// Column 3 of a book's row holds its record index; the commands find the
// selected book there.
inline constexpr int IndexColumn = 3;
