#pragma once
// What stays put while the grid scrolls: the header row, column 0 and the
// corner cell (0, 0), with the dragging of column 0's width, which the table
// knows nothing of. Each paints its cells through the grid's DrawCell.

#include <QHeaderView>
#include <QObject>

class TStringGrid;

namespace string_grid_parts {

// Every header section is a cell and the one-pixel grid line after it.
constexpr int kGridLine = 1;
constexpr int kDefaultColWidth = 64;

// Column 0 lives in the vertical header, so the line between it and column
// 1 is nobody's to drag but ours: the header row and the corner both offer
// a grip on it and share one drag.
class ColumnZeroSizing {
 public:
  explicit ColumnZeroSizing(TStringGrid* grid) : FGrid(grid) {}

  bool Active() const { return FActive; }
  void Begin(int globalX);
  void Continue(int globalX);
  void End() { FActive = false; }

 private:
  TStringGrid* FGrid;
  bool FActive = false;
  int FStartX = 0;
  int FStartWidth = 0;
};

// Row 0. Shows the header texts of columns 1 and up, scrolls sideways with
// the data and never vertically.
class FixedRowHeader final : public QHeaderView {
 public:
  explicit FixedRowHeader(TStringGrid* grid);

  QSize sizeHint() const override;
  ColumnZeroSizing& Sizing() { return FSizing; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool OnColumnZeroLine(const QMouseEvent* event) const;

  TStringGrid* FGrid;
  ColumnZeroSizing FSizing;
};

// Column 0 of the data rows. Scrolls with the rows and never sideways;
// presses here go to the check-box event and never select.
class FixedColumnHeader final : public QHeaderView {
 public:
  explicit FixedColumnHeader(TStringGrid* grid);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TStringGrid* FGrid;
};

// Cell (0, 0) sits in the table's corner button. It must show the header
// cell and must not select everything when pressed, so its paint and its
// mouse events are taken over here; its right edge is column 0's line.
class CornerCell final : public QObject {
 public:
  CornerCell(TStringGrid* grid, ColumnZeroSizing& sizing);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool OnLine(const QWidget* corner, const QMouseEvent* mouse);

  TStringGrid* FGrid;
  ColumnZeroSizing& FSizing;
};

}  // namespace string_grid_parts
