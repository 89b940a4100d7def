#pragma once
// The book list's grid, drawn with GDI: a fixed header row and a fixed
// first column, every cell painted by DrawCell after the grid's shared look
// rules (grid/GridCellLook.h). Cell texts are GBK bytes, kept for any
// column and row, also outside the visible counts: the catalogue code parks
// the book index in a column nobody sees and relies on rows behind the row
// count surviving a shrink.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GridGeometry.h"
#include "grid/CellStore.h"
#include "grid/GridCellLook.h"

// The look settings (FCheckBoxes, FRowNumbers, ...) come from TGridLookFields.
class TStringGrid : public TGridLookFields {
 public:
  TStringGrid() = default;
  TStringGrid(const TStringGrid&) = delete;
  TStringGrid& operator=(const TStringGrid&) = delete;
  ~TStringGrid();

  // Makes the grid's window, a child of `parent` with the given bounds.
  void Create(HWND parent, int id, const RECT& bounds);
  HWND Handle() const { return window_; }

  // "" for a cell never written; negative columns and rows are ignored.
  std::string Cells(int column, int row) const;
  void SetCells(int column, int row, std::string_view gbk);

  // Row 0, the header, always counts: the count never drops below 1.
  int RowCount() const { return rowCount_; }
  void SetRowCount(int rows);
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  void SetColCount(int columns);

  // The current row; 0 when no data row is current.
  int Row() const { return row_; }
  // Moves the current row as the program's own act: no click.
  void SetRow(int row);
  // Scrolls the list so that `row` is on screen.
  void ShowRow(int row);
  // The first data row on screen.
  int TopRow() const { return topRow_; }

  // Widths and heights exclude the one-pixel grid line after each cell.
  int ColWidth(int column) const;
  void SetColWidth(int column, int pixels);
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int pixels);
  // Not owned; every cell's text is drawn in it, colour codes in its bold
  // form.
  void SetFont(HFONT font);
  // The screen's density, by which the check boxes and the text's place
  // scale.
  void SetDpi(int dpi);
  // A frame round the data cells of `row` (none for 0), for a row that
  // commands are about to act on.
  void SetMarkedRow(int row);

  // The rectangle DrawCell gets for a cell, in the grid's client pixels;
  // empty when the cell is not on screen.
  RECT CellRect(int column, int row) const;

  // A left-button press on a data cell, or a keyboard or mouse move of the
  // current row. Never raised for SetRow or SetRowCount.
  std::function<void()> OnClick;
  std::function<bool(int aRow)> OnGetCallChecked;
  std::function<void(int aRow)> OnSetCallChecked;
  // A data row's own text colour (a mark of the owner's); none keeps the
  // grid's.
  std::function<std::optional<TRgb>(int aRow)> OnGetRowTextColor;
  // The context menu asked for at a point of the screen: the right button
  // on a data cell, or the keyboard's menu key (at the current row).
  std::function<void(POINT screen)> OnContextMenu;

  // The row under a client y; -1 outside the rows.
  int RowAt(int y) const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Respond(UINT message, WPARAM wParam, LPARAM lParam);

  void Paint(HDC dc, const RECT& area);
  void DrawCell(HDC dc, int column, int row, const RECT& rect, TGridDrawState state);

  void MouseDown(int x, int y);
  // Any button's press on column 0 of a data row ticks it; true when it did.
  bool PressOnBox(int x, int y);
  void PaintMarkedRow(HDC dc, const TGridGeometry& geometry);
  void MouseMove(int x, int y);
  void KeyDown(WPARAM key);
  void MoveRowByUser(int row);
  void ScrollTo(int topRow, int leftOffset);
  void UpdateScrollBars();
  int VisibleDataRows() const;
  TGridGeometry Geometry() const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT bold_ = nullptr;
  int glyphAscent_ = 0;
  int dpi_ = 96;
  int markedRow_ = 0;
  TCellStore cells_;
  std::vector<int> colWidths_{64};
  int rowCount_ = 1;
  int rowHeight_ = 24;
  int row_ = 0;
  int topRow_ = 1;
  int leftOffset_ = 0;  // pixels the scrolled columns are moved left
  int sizing_ = -1;     // the column being widened by a drag, or -1
  int sizingFrom_ = 0;
  bool picking_ = false;  // the left button went down on a data cell
};
