/*
 * Paints the grid's fixed cells and handles the mouse over them, by two header views and an event
 * filter on the corner widget. Painting goes back to the grid with model sections turned into grid
 * numbers by adding one. A drag of column 0's line may begin in the header row or in the corner;
 * either one feeds the shared sizing state, which sets the width on the grid until the release.
 */
#include "GridHeaders.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "UnitStringGrid.h"

namespace string_grid_parts {

namespace {

constexpr int kSizingGrip = 3;  // pixels either side of a line that grab it

// Neither header sorts, moves or highlights its sections.
void MakeFixed(QHeaderView& header) {
  header.setSectionsClickable(false);
  header.setSectionsMovable(false);
  header.setHighlightSections(false);
  // Lets a section shrink to its grid line alone, a cell of width zero.
  header.setMinimumSectionSize(kGridLine);
}

}  // namespace

// Takes global positions, because the header row itself shifts sideways as column 0 changes width
// and local ones would shift with it.
void ColumnZeroSizing::Begin(int globalX) {
  FActive = true;
  FStartX = globalX;
  FStartWidth = FGrid->ColWidth(0);
}

// Works from the start of the drag, not from the last move, so no error adds up: pressed at 500
// with a width of 40, a move to 512 gives 52.
void ColumnZeroSizing::Continue(int globalX) {
  if (FActive) FGrid->SetColWidth(0, FStartWidth + globalX - FStartX);
}

FixedRowHeader::FixedRowHeader(TStringGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid), FSizing(grid) {
  MakeFixed(*this);
  setStretchLastSection(false);
  setDefaultSectionSize(kDefaultColWidth + kGridLine);
  setSectionResizeMode(QHeaderView::Interactive);
}

QSize FixedRowHeader::sizeHint() const { return {0, FGrid->DefaultRowHeight() + kGridLine}; }

void FixedRowHeader::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), FGrid->palette().color(QPalette::Active, QPalette::Base));
  for (int visual = 0; visual < count(); ++visual) {
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical)) continue;
    const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
    if (!section.intersects(event->rect())) continue;
    FGrid->PaintFixedSection(painter, logical + 1, 0, section);
  }
}

// A press on the grip does not reach the base, which would handle it as a press on column 1.
void FixedRowHeader::mousePressEvent(QMouseEvent* event) {
  FGrid->FocusOnPress();
  if (event->button() == Qt::LeftButton && OnColumnZeroLine(event)) {
    FSizing.Begin(qRound(event->globalPosition().x()));
    return;
  }
  QHeaderView::mousePressEvent(event);
}

// Qt has already delivered the second press; the base would add fitting
// the column to its contents, which this grid does not do.
void FixedRowHeader::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void FixedRowHeader::mouseMoveEvent(QMouseEvent* event) {
  if (FSizing.Active()) {
    FSizing.Continue(qRound(event->globalPosition().x()));
    return;
  }
  // The base goes first because it sets or clears the cursor for its own handles, and would undo
  // ours if it came after.
  QHeaderView::mouseMoveEvent(event);
  if (event->buttons() == Qt::NoButton && OnColumnZeroLine(event)) setCursor(Qt::SplitHCursor);
}

void FixedRowHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (FSizing.Active()) {
    FSizing.End();
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

// The header's own handles start at column 1's right edge; the grip just
// right of column 0's line is left to us, while nothing is scrolled away.
bool FixedRowHeader::OnColumnZeroLine(const QMouseEvent* event) const {
  // Once scrolled, the left edge no longer shows column 1's start, so the grip is off.
  return offset() == 0 && event->position().x() < kSizingGrip;
}

FixedColumnHeader::FixedColumnHeader(TStringGrid* grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid) {
  MakeFixed(*this);
  setSectionResizeMode(QHeaderView::Fixed);
}

QSize FixedColumnHeader::sizeHint() const { return {FGrid->ColWidth(0) + kGridLine, 0}; }

void FixedColumnHeader::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, FGrid->palette().color(QPalette::Active, QPalette::Base));
  if (count() == 0) return;
  // visualIndexAt gives -1 where there is no section, so both ends of the area need a fallback.
  int first = visualIndexAt(area.top());
  if (first < 0) {
    // length() - offset() is where the last row ends in the viewport: 200 pixels of rows scrolled
    // by 50 end at 150.
    if (area.top() >= length() - offset()) return;  // only the empty space below the rows
    first = 0;
  }
  int last = visualIndexAt(area.bottom());
  if (last < 0) last = count() - 1;
  for (int visual = first; visual <= last; ++visual) {
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical)) continue;
    const QRect section(0, sectionViewportPosition(logical), width(), sectionSize(logical));
    FGrid->PaintFixedSection(painter, 0, logical + 1, section);
    // The framed row's outline goes on over column 0's line into the cells.
    if (FGrid->FramedRow() == logical + 1)
      FGrid->PaintRowFrame(painter, section.adjusted(0, 0, 0, -kGridLine), true, false);
  }
}

// The base is left out, as it would select the row. Below the last row the section is -1 and the
// press only takes the focus.
void FixedColumnHeader::mousePressEvent(QMouseEvent* event) {
  event->accept();
  FGrid->FocusOnPress();
  const int section = logicalIndexAt(event->position().toPoint());
  if (section >= 0) FGrid->PressInColumnZero(section + 1);
}

// The second press of a double click has come as a press already.
void FixedColumnHeader::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void FixedColumnHeader::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void FixedColumnHeader::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// The sizing state is held by reference and must outlive this filter.
CornerCell::CornerCell(TStringGrid* grid, ColumnZeroSizing& sizing) : QObject(grid), FGrid(grid), FSizing(sizing) {}

// Install this on widgets only, since the cast is unchecked. Returning true keeps an event from
// the corner button itself.
bool CornerCell::eventFilter(QObject* watched, QEvent* event) {
  auto* corner = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter painter(corner);
      FGrid->PaintFixedSection(painter, 0, 0, corner->rect());
      return true;
    }
    case QEvent::MouseButtonPress: {
      FGrid->FocusOnPress();
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && OnLine(corner, mouse))
        FSizing.Begin(qRound(mouse->globalPosition().x()));
      return true;
    }
    // Kept from the button, since a widget by default treats a double click as another press.
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The drag is tested before the line, because the pointer may be anywhere while the button
      // is held.
      if (FSizing.Active())
        FSizing.Continue(qRound(mouse->globalPosition().x()));
      else if (OnLine(corner, mouse))
        corner->setCursor(Qt::SplitHCursor);
      else
        corner->unsetCursor();
      return true;
    }
    case QEvent::MouseButtonRelease: FSizing.End(); return true;
    default: return false;
  }
}

bool CornerCell::OnLine(const QWidget* corner, const QMouseEvent* mouse) {
  // In a corner 41 pixels wide the grip starts at x = 38.
  return mouse->position().x() >= corner->width() - kSizingGrip;
}

}  // namespace string_grid_parts
