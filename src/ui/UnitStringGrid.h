#pragma once
// The book list's grid: a string grid with a fixed header row and a fixed
// first column, drawn entirely by DrawCell. Cell texts are GBK bytes and are
// kept for any column and row, also outside the visible counts, because the
// catalogue code parks data (the book index) in a column nobody sees and
// relies on rows behind the row count surviving a shrink.

#include <QRect>
#include <QTableView>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "GlyphBox.h"
#include "grid/GridCellLook.h"

class QPainter;
class QAbstractButton;

namespace string_grid_parts {
class Cells;
class CellPainter;
class FixedRowHeader;
class FixedColumnHeader;
class CornerCell;
}  // namespace string_grid_parts

// The look settings (FCheckBoxes, FRowNumbers, ...) come from TGridLookFields.
class TStringGrid : public QTableView, public TGridLookFields {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* parent = nullptr);
  ~TStringGrid() override;

  // "" for a cell never written. Any column and row >= 0 may be written;
  // negative ones are ignored.
  std::string Cells(int column, int row) const;
  void SetCells(int column, int row, std::string_view gbk);

  // Row 0, the header, always counts: the count never drops below 1.
  int RowCount() const;
  void SetRowCount(int rows);
  // Visible columns, column 0 included. Texts of further columns are kept
  // but never shown.
  int ColCount() const;
  void SetColCount(int columns);

  // The current row; 0 when no data row is current.
  int Row() const;
  // Moves the current row as the program's own act: no Click. Rows outside
  // 1..RowCount()-1 are ignored, except 0, which leaves no data row current.
  void SetRow(int row);

  // Widths and heights exclude the one-pixel grid line after each cell.
  int ColWidth(int column) const;
  void SetColWidth(int column, int pixels);
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int pixels);

  // The rectangle DrawCell gets for a cell, in this widget's coordinates;
  // invalid when the cell is not on screen.
  QRect CellRect(int column, int row) const;

  // Paints every cell again soon, for an owner whose answers changed.
  void Invalidate();

  // Draws a frame round the cells of `row`, or of no row; the current row
  // and the selection stay as they are.
  void SetFramedRow(std::optional<int> row);
  std::optional<int> FramedRow() const { return FFramedRow; }

  // Row numbers never come from keyboard search: a typed letter must not
  // move the current row behind the owner's back.
  void keyboardSearch(const QString& search) override;

  std::function<bool(int aRow)> OnGetCallChecked;
  std::function<void(int aRow)> OnSetCallChecked;
  // Asks the owner for a data row's text colour, for a mark of its own;
  // none keeps the grid's colour. Asked while painting, like the check box.
  std::function<std::optional<TRgb>(int aRow)> OnGetRowTextColor;

 signals:
  // A left-button press on a data cell, or a keyboard or mouse move of the
  // current row. Never raised for SetRow or SetRowCount.
  void Click();

 protected:
  // Paints one cell completely: background, text and check box. `rect`
  // excludes the grid lines and is in the painter's coordinates, whose x = 0
  // is the grid's left client edge wherever column 0 is painted.
  virtual void DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state);

  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  friend class string_grid_parts::CellPainter;
  friend class string_grid_parts::FixedRowHeader;
  friend class string_grid_parts::FixedColumnHeader;
  friend class string_grid_parts::CornerCell;

  // A fixed cell's whole section: the cell, then its right and bottom grid
  // lines, as the table draws them for the data cells.
  void PaintFixedSection(QPainter& painter, int column, int row, const QRect& section);
  // The framed row's outline over `cells`, drawn after the grid lines so
  // that it runs unbroken across them; its left and right sides only where
  // the row begins and ends.
  void PaintRowFrame(QPainter& painter, const QRect& cells, bool leftSide, bool rightSide) const;
  void PressInColumnZero(int row);
  // A press of any button anywhere on the grid, fixed cells included, gives
  // it the focus, as a grid's mouse-down does before anything else; also
  // for a press that comes other than from the window system.
  void FocusOnPress();
  void SetCurrentRowQuietly(int row);
  void ScheduleRepaint();
  QColor GridLineColor() const;

  string_grid_parts::Cells* FCells;
  string_grid_parts::FixedRowHeader* FRowHeader;
  string_grid_parts::FixedColumnHeader* FColumnHeader;
  QAbstractButton* FCorner = nullptr;
  // Measured once per font: every cell's text is placed by it.
  TGlyphBox FGlyphBox;
  int FColumnZeroWidth = 64;
  int FDefaultRowHeight = 24;
  std::optional<int> FFramedRow;
  bool FRepaintPending = false;
};
