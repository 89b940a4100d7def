#include "UnitStringGrid.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "GridCells.h"
#include "GridHeaders.h"
#include "QtGbk.h"
#include "QtRgb.h"

namespace string_grid_parts {

// Data cells: everything goes through the grid's DrawCell.
class CellPainter final : public QAbstractItemDelegate {
 public:
  explicit CellPainter(TStringGrid* grid) : QAbstractItemDelegate(grid), FGrid(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TGridDrawState state;
    state.Selected = option.state.testFlag(QStyle::State_Selected);
    state.Focused = option.state.testFlag(QStyle::State_HasFocus);
    FGrid->DrawCell(*painter, index.column() + 1, index.row() + 1, option.rect, state);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {FGrid->ColWidth(1), FGrid->DefaultRowHeight()};
  }

 private:
  TStringGrid* FGrid;
};

}  // namespace string_grid_parts

using string_grid_parts::kDefaultColWidth;
using string_grid_parts::kGridLine;

TStringGrid::TStringGrid(QWidget* parent)
    : QTableView(parent),
      FCells(new string_grid_parts::Cells(this)),
      FRowHeader(new string_grid_parts::FixedRowHeader(this)),
      FColumnHeader(new string_grid_parts::FixedColumnHeader(this)),
      FGlyphBox(HanGlyphBox(font())) {
  FColumnHeader->setDefaultSectionSize(FDefaultRowHeight + kGridLine);
  setHorizontalHeader(FRowHeader);
  setVerticalHeader(FColumnHeader);
  setModel(FCells);
  setItemDelegate(new string_grid_parts::CellPainter(this));

  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);  // Tab leaves the grid for the next control
  setDragEnabled(false);
  setShowGrid(true);
  setGridStyle(Qt::SolidLine);
  setWordWrap(false);

  FCorner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (FCorner) {
    FCorner->setMouseTracking(true);
    FCorner->installEventFilter(new string_grid_parts::CornerCell(this, FRowHeader->Sizing()));
  }

  SetCurrentRowQuietly(1);
}

void TStringGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) FGlyphBox = HanGlyphBox(font());
}

TStringGrid::~TStringGrid() = default;

std::string TStringGrid::Cells(int column, int row) const { return FCells->Text(column, row); }

void TStringGrid::SetCells(int column, int row, std::string_view gbk) {
  FCells->SetText(column, row, gbk);
  if (column >= 0 && row >= 0 && column < ColCount() && row < RowCount()) ScheduleRepaint();
}

int TStringGrid::RowCount() const { return FCells->GridRows(); }

void TStringGrid::SetRowCount(int rows) {
  rows = std::max(rows, 1);
  if (rows == RowCount()) return;
  const int current = Row();
  FCells->SetGridRows(rows);
  // Where the current row goes when its row is cut off is the selection
  // model's choice; the rule here is the last row left, selected like any
  // current row, whatever Qt picks.
  if (current >= rows) SetCurrentRowQuietly(rows - 1);
}

int TStringGrid::ColCount() const { return FCells->GridColumns(); }

void TStringGrid::SetColCount(int columns) {
  columns = std::max(columns, 1);
  if (columns == ColCount()) return;
  const int current = Row();
  FCells->SetGridColumns(columns);
  if (Row() != current) SetCurrentRowQuietly(current);
}

int TStringGrid::Row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

void TStringGrid::SetRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  SetCurrentRowQuietly(row);
}

void TStringGrid::SetCurrentRowQuietly(int row) {
  if (row <= 0) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex current = currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  const QModelIndex target = FCells->index(row - 1, column);
  if (target.isValid()) setCurrentIndex(target);  // selectionCommand selects the row
}

int TStringGrid::ColWidth(int column) const {
  if (column == 0) return FColumnZeroWidth;
  if (column < 0 || column >= ColCount()) return kDefaultColWidth;
  return FRowHeader->sectionSize(column - 1) - kGridLine;
}

void TStringGrid::SetColWidth(int column, int pixels) {
  pixels = std::max(pixels, 0);
  if (column == 0) {
    if (pixels == FColumnZeroWidth) return;
    FColumnZeroWidth = pixels;
    updateGeometries();
    FColumnHeader->viewport()->update();
    if (FCorner) FCorner->update();
  } else if (column > 0 && column < ColCount()) {
    FRowHeader->resizeSection(column - 1, pixels + kGridLine);
  }
}

int TStringGrid::DefaultRowHeight() const { return FDefaultRowHeight; }

void TStringGrid::SetDefaultRowHeight(int pixels) {
  pixels = std::max(pixels, 0);
  if (pixels == FDefaultRowHeight) return;
  FDefaultRowHeight = pixels;
  FColumnHeader->setDefaultSectionSize(pixels + kGridLine);
  updateGeometries();
  FRowHeader->viewport()->update();
  if (FCorner) FCorner->update();
}

QRect TStringGrid::CellRect(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return {};
  const QWidget* area = nullptr;
  QRect local;
  if (row == 0 && column == 0) {
    if (!FCorner) return {};
    area = FCorner;
    local = FCorner->rect();
  } else if (row == 0) {
    area = FRowHeader->viewport();
    local = QRect(FRowHeader->sectionViewportPosition(column - 1), 0, FRowHeader->sectionSize(column - 1),
                  FRowHeader->height());
  } else if (column == 0) {
    area = FColumnHeader->viewport();
    local = QRect(0, FColumnHeader->sectionViewportPosition(row - 1), FColumnHeader->width(),
                  FColumnHeader->sectionSize(row - 1));
  } else {
    area = viewport();
    // The table leaves the grid line out of a cell's rectangle itself.
    local = visualRect(FCells->index(row - 1, column - 1)).adjusted(0, 0, kGridLine, kGridLine);
  }
  local.adjust(0, 0, -kGridLine, -kGridLine);
  if (area->isHidden() || !local.intersects(area->rect())) return {};
  return local.translated(area->mapTo(this, QPoint(0, 0)));
}

void TStringGrid::Invalidate() { ScheduleRepaint(); }

void TStringGrid::SetFramedRow(std::optional<int> row) {
  if (row && *row <= 0) row.reset();
  if (row == FFramedRow) return;
  FFramedRow = row;
  viewport()->update();
  FColumnHeader->viewport()->update();
}

void TStringGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!FFramedRow || *FFramedRow >= RowCount() || FCells->columnCount() == 0) return;
  const int modelRow = *FFramedRow - 1;
  const int lastColumn = FCells->columnCount() - 1;
  const int left = columnViewportPosition(0);
  const QRect cells(left, rowViewportPosition(modelRow),
                    columnViewportPosition(lastColumn) + columnWidth(lastColumn) - kGridLine - left,
                    rowHeight(modelRow) - kGridLine);
  QPainter painter(viewport());
  PaintRowFrame(painter, cells, false, true);
}

void TStringGrid::PaintRowFrame(QPainter& painter, const QRect& cells, bool leftSide, bool rightSide) const {
  // Rows and columns of pixels rather than a pen's lines, which straddle
  // the cells' edges and at a fractional screen scale reach out of them.
  const QColor line = palette().color(QPalette::Active, QPalette::Text);
  painter.fillRect(QRect(cells.left(), cells.top(), cells.width(), 1), line);
  painter.fillRect(QRect(cells.left(), cells.bottom(), cells.width(), 1), line);
  if (leftSide) painter.fillRect(QRect(cells.left(), cells.top(), 1, cells.height()), line);
  if (rightSide) painter.fillRect(QRect(cells.right(), cells.top(), 1, cells.height()), line);
}

void TStringGrid::keyboardSearch(const QString&) {}

void TStringGrid::DrawCell(QPainter& painter, int column, int row, const QRect& rect, TGridDrawState state) {
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setFont(font());

  TCellLookInput cell;
  cell.Settings = LookSettings();
  cell.Column = column;
  cell.Row = row;
  cell.Text = FCells->Text(column, row);
  cell.Rect = ToCellRect(rect);
  cell.State = state;
  cell.CheckedQuestionSet = static_cast<bool>(OnGetCallChecked);
  cell.RowColorQuestionSet = static_cast<bool>(OnGetRowTextColor);

  const QString shown = FromGbk(CellText(cell));
  cell.TextWidth = painter.fontMetrics().horizontalAdvance(shown);
  cell.GlyphAscent = FGlyphBox.Ascent;
  // Qt keeps a widget's text colour in its palette; the grid's font colour
  // and the system's window-text colour are one and the same here.
  const QPalette& colors = palette();
  cell.Colors.WindowText = ToRgb(colors.color(QPalette::Active, QPalette::Text));
  cell.Colors.Base = ToRgb(colors.color(QPalette::Active, QPalette::Base));
  cell.Colors.Highlight = ToRgb(colors.color(QPalette::Active, QPalette::Highlight));
  cell.Colors.HighlightedText = ToRgb(colors.color(QPalette::Active, QPalette::HighlightedText));
  if (AsksChecked(cell)) cell.Checked = OnGetCallChecked(row);
  if (AsksRowColor(cell)) cell.RowTextColor = OnGetRowTextColor(row);

  const TCellLook look = DecideCellLook(cell);
  painter.fillRect(rect, ToQColor(look.Fill));
  if (look.Bold) {
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
  }
  painter.setPen(ToQColor(look.TextColor));
  painter.drawText(QPoint(look.TextX, look.Baseline), shown);
  if (look.CheckBox) {
    QStyleOptionButton box;
    box.initFrom(this);
    box.state = QStyle::State_Enabled | (look.Checked ? QStyle::State_On : QStyle::State_Off);
    box.rect = ToQRect(look.CheckBoxRect);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
  }
  painter.restore();
}

void TStringGrid::PaintFixedSection(QPainter& painter, int column, int row, const QRect& section) {
  const QRect cell = section.adjusted(0, 0, -kGridLine, -kGridLine);
  TGridDrawState state;
  state.Fixed = true;
  DrawCell(painter, column, row, cell, state);
  painter.save();
  painter.setPen(GridLineColor());
  painter.drawLine(section.right(), section.top(), section.right(), section.bottom());
  painter.drawLine(section.left(), section.bottom(), section.right(), section.bottom());
  painter.restore();
}

QColor TStringGrid::GridLineColor() const {
  // The same colour the table uses for the lines between data cells.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  return QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

void TStringGrid::PressInColumnZero(int row) {
  if (row > 0 && OnSetCallChecked) {
    OnSetCallChecked(row);
    // The owner's answer may have changed for any row, and repaint() on the
    // grid itself would not reach the cells, which live in child widgets.
    viewport()->repaint();
    FRowHeader->viewport()->repaint();
    FColumnHeader->viewport()->repaint();
    if (FCorner) FCorner->repaint();
  }
}

void TStringGrid::ScheduleRepaint() {
  // A list fill writes thousands of cells in a row; one repaint afterwards
  // serves them all.
  if (FRepaintPending) return;
  FRepaintPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRepaintPending = false;
        viewport()->update();
        FRowHeader->viewport()->update();
        FColumnHeader->viewport()->update();
        if (FCorner) FCorner->update();
      },
      Qt::QueuedConnection);
}

void TStringGrid::FocusOnPress() {
  if ((focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  FocusOnPress();
  const QModelIndex index = indexAt(event->position().toPoint());
  // Only the left button picks a row, and a press beside the cells leaves
  // everything as it was.
  if (event->button() != Qt::LeftButton || !index.isValid()) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
  if (Row() == index.row() + 1) emit Click();
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  const int before = Row();
  QTableView::mouseMoveEvent(event);
  if (Row() != before) emit Click();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double click as a press of its own,
  // which has done all there is to do; the base would open an editor or
  // replay the press.
  event->accept();
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  const int before = Row();
  QTableView::keyPressEvent(event);
  if (Row() != before) emit Click();
}

QModelIndex TStringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  // In a grid that selects whole rows, Home and End go to the first and the
  // last row rather than along the row.
  if ((cursorAction == MoveHome || cursorAction == MoveEnd) && FCells->rowCount() > 0) {
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    return FCells->index(cursorAction == MoveHome ? 0 : FCells->rowCount() - 1, column);
  }
  return QTableView::moveCursor(cursorAction, modifiers);
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  // The selection is always exactly the current row: no Ctrl-click
  // deselects it, and a release changes nothing.
  if (event && event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}
