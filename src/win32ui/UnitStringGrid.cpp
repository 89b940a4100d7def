/*
 * Draws and operates a scrolling grid with a header row and a fixed first column in a window of
 * its own. Respond turns messages into changes of the current row, the scroll position or a column
 * width, and these mark the window for repainting. Geometry packs that state with the client size
 * for hit tests, scroll limits and drawing. DrawCell gathers what is known about a cell, has
 * DecideCellLook decide its appearance and then draws it. The owner supplies ticks and row colours
 * through callbacks and hears of picks through OnClick.
 */
#include "UnitStringGrid.h"

#include <windowsx.h>

#include <algorithm>

#include "BufferedPaint.h"
#include "GridScrollBars.h"
#include "WideText.h"
#include "WindowFonts.h"

namespace {

constexpr const wchar_t* kGridClassName = L"ChengyeStringGrid";
constexpr int kGridLine = TGridGeometry::GridLine;
// Given to new columns, and also the answer for a column that does not exist.
constexpr int kDefaultColWidth = 64;
constexpr int kWheelRows = 3;

COLORREF Ref(TRgb rgb) { return RGB(rgb.R, rgb.G, rgb.B); }
TRgb FromRef(COLORREF ref) {
  return {static_cast<std::uint8_t>(GetRValue(ref)), static_cast<std::uint8_t>(GetGValue(ref)),
          static_cast<std::uint8_t>(GetBValue(ref))};
}

// The grid's lines, as the platform's grid draws them between cells.
constexpr COLORREF kLineColor = RGB(192, 192, 192);

// The static's initialiser runs once however many grids are made. The class starts with
// DefWindowProcW because a new window has no grid object yet; Create installs the real procedure.
void RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.style = CS_DBLCLKS;
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kGridClassName;
    return RegisterClassExW(&type) != 0;
  }();
  (void)registered;
}

}  // namespace

// bold_ is made in SetFont and belongs to the grid. font_ belongs to the caller and is left alone.
TStringGrid::~TStringGrid() {
  if (bold_) DeleteObject(bold_);
}

void TStringGrid::Create(HWND parent, int id, const RECT& bounds) {
  RegisterClassOnce();
  window_ = CreateWindowExW(0, kGridClassName, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_CLIPSIBLINGS,
                            bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // The object pointer is stored before the procedure is replaced, so Procedure can find the grid
  // from its first message on. The WM_SIZE sent during creation went to DefWindowProcW, hence the
  // scroll bar update afterwards.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TStringGrid::Procedure));
  UpdateScrollBars();
}

LRESULT CALLBACK TStringGrid::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* grid = reinterpret_cast<TStringGrid*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!grid) return DefWindowProcW(window, message, wParam, lParam);
  return grid->Respond(message, wParam, lParam);
}

std::string TStringGrid::Cells(int column, int row) const { return cells_.Text(column, row); }

// Text beyond the current row or column count is still handed to the store, but causes no repaint.
// Negative positions are ignored.
void TStringGrid::SetCells(int column, int row, std::string_view gbk) {
  if (row < 0 || column < 0) return;
  cells_.SetText(column, row, gbk);
  // A list fill writes thousands of cells in a row: the window paints them
  // all at its next paint.
  if (window_ && column < ColCount() && row < rowCount_) InvalidateRect(window_, nullptr, FALSE);
}

// At least the header row remains. The count is stored before ScrollTo, which limits the old
// scroll position by it. A current row past the end moves to the last row: going from 10 rows to 5
// with row 9 current makes it row 4, and going to 1 leaves it on the header.
void TStringGrid::SetRowCount(int rows) {
  rows = std::max(rows, 1);
  if (rows == rowCount_) return;
  rowCount_ = rows;
  if (row_ >= rows) row_ = rows - 1;
  ScrollTo(topRow_, leftOffset_);
  UpdateScrollBars();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Existing columns keep their widths when the count grows, and new ones get the default.
void TStringGrid::SetColCount(int columns) {
  columns = std::max(columns, 1);
  colWidths_.resize(static_cast<std::size_t>(columns), kDefaultColWidth);
  UpdateScrollBars();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Sets the current row for the program: no scrolling and no OnClick, unlike MoveRowByUser. A row
// out of range changes nothing.
void TStringGrid::SetRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  row_ = row;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

int TStringGrid::ColWidth(int column) const {
  if (column < 0 || column >= ColCount()) return kDefaultColWidth;
  return colWidths_[static_cast<std::size_t>(column)];
}

void TStringGrid::SetColWidth(int column, int pixels) {
  if (column < 0 || column >= ColCount()) return;
  colWidths_[static_cast<std::size_t>(column)] = std::max(pixels, 0);
  UpdateScrollBars();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void TStringGrid::SetDefaultRowHeight(int pixels) {
  rowHeight_ = std::max(pixels, 1);
  UpdateScrollBars();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// The font is borrowed and must outlive its use here; the bold face is derived from it and
// replaces the previous one. Before the window exists GetDC gets a null handle and measures on the
// screen instead.
void TStringGrid::SetFont(HFONT font) {
  font_ = font;
  if (bold_) DeleteObject(bold_);
  LOGFONTW description{};
  GetObjectW(font, sizeof(description), &description);
  description.lfWeight = FW_BOLD;
  bold_ = CreateFontIndirectW(&description);
  // Text sits by the top of the face's em box, where its Han characters
  // begin: the typographic ascent, not the ascent of its tallest glyph.
  HDC dc = GetDC(window_);
  HGDIOBJ before = SelectObject(dc, font);
  glyphAscent_ = window_fonts::HanGlyphBox(dc).Ascent;
  SelectObject(dc, before);
  ReleaseDC(window_, dc);
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Row height and column widths stay as they are; the caller sets them for the new density.
void TStringGrid::SetDpi(int dpi) {
  dpi_ = dpi;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

// Paints at once and does not wait for the queue, so the frame is visible before a menu opens and
// gone before the chosen command starts.
void TStringGrid::SetMarkedRow(int row) {
  markedRow_ = row;
  if (!window_) return;
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

// A snapshot of the present state. It has to be taken again after a change to the rows, the scroll
// position or the client size. Without a window the client size is 0 by 0.
TGridGeometry TStringGrid::Geometry() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  return {colWidths_,
          rowHeight_,
          rowCount_,
          topRow_,
          leftOffset_,
          static_cast<int>(client.right),
          static_cast<int>(client.bottom)};
}

int TStringGrid::VisibleDataRows() const { return Geometry().VisibleDataRows(); }

// Gives the cell's full rectangle if some part of it is in the client area, and an empty one
// otherwise.
RECT TStringGrid::CellRect(int column, int row) const {
  RECT none{};
  if (column < 0 || row < 0 || column >= ColCount() || row >= rowCount_) return none;
  const TGridGeometry geometry = Geometry();
  // The header does not scroll and is exempt. The extra 1 admits the partly visible row at the
  // bottom: with top row 5 and 10 full rows, rows 5 to 15 pass and 16 does not.
  if (row > 0 && (row < topRow_ || row >= topRow_ + geometry.VisibleDataRows() + 1)) return none;
  const int left = geometry.ColumnLeft(column);
  const int top = geometry.RowTop(row);
  RECT client{};
  GetClientRect(window_, &client);
  RECT rect{left, top, left + ColWidth(column), top + rowHeight_};
  RECT shown{};
  if (!IntersectRect(&shown, &rect, &client)) return none;
  return rect;
}

int TStringGrid::RowAt(int y) const { return Geometry().RowAt(y); }

// Works in a fixed order: measure the text, put the owner's questions where the cell calls for
// them, decide the look, then draw fill, text and box. The text is measured in the regular font,
// because whether it will be bold is not known until the decision.
void TStringGrid::DrawCell(HDC dc, int column, int row, const RECT& rect, TGridDrawState state) {
  TCellLookInput cell;
  cell.Settings = LookSettings();
  cell.Column = column;
  cell.Row = row;
  const std::string stored = Cells(column, row);
  cell.Text = stored;
  cell.Rect = TCellRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  cell.State = state;
  cell.CheckedQuestionSet = static_cast<bool>(OnGetCallChecked);
  cell.RowColorQuestionSet = static_cast<bool>(OnGetRowTextColor);
  const std::wstring shown = wide_text::FromGbk(CellText(cell));
  SIZE extent{};
  SelectObject(dc, font_);
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  cell.TextWidth = extent.cx;
  cell.GlyphAscent = glyphAscent_;
  cell.Dpi = dpi_;
  cell.Colors.WindowText = FromRef(GetSysColor(COLOR_WINDOWTEXT));
  cell.Colors.Base = FromRef(GetSysColor(COLOR_WINDOW));
  cell.Colors.Highlight = FromRef(GetSysColor(COLOR_HIGHLIGHT));
  cell.Colors.HighlightedText = FromRef(GetSysColor(COLOR_HIGHLIGHTTEXT));
  if (AsksChecked(cell)) cell.Checked = OnGetCallChecked(row);
  if (AsksRowColor(cell)) cell.RowTextColor = OnGetRowTextColor(row);

  const TCellLook look = DecideCellLook(cell);
  SetBkColor(dc, Ref(look.Fill));
  // An empty string with ETO_OPAQUE fills the rectangle with the background colour without needing
  // a brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  if (look.Bold) SelectObject(dc, bold_);
  SetTextColor(dc, Ref(look.TextColor));
  // Text is placed by its baseline, so the regular and bold faces stand on the line that the
  // decision gives.
  SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, look.TextX, look.Baseline, ETO_CLIPPED, &rect, shown.c_str(), static_cast<UINT>(shown.size()),
              nullptr);
  // Puts back the mode and font changed for this cell, so that the next one starts from the same
  // state.
  SetBkMode(dc, OPAQUE);
  SelectObject(dc, font_);
  if (look.CheckBox) {
    RECT box{look.CheckBoxRect.Left, look.CheckBoxRect.Top, look.CheckBoxRect.Right(), look.CheckBoxRect.Bottom()};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (look.Checked ? DFCS_CHECKED : 0));
  }
}

// Draws the header, then the data rows from the top row on, and the marked row's frame last so
// that it lies over the grid lines.
void TStringGrid::Paint(HDC dc, const RECT& area) {
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  const TGridGeometry geometry = Geometry();
  const int fixedRight = ColWidth(0) + kGridLine;
  // Includes the row cut off by the lower edge, but does not go past the last row.
  const int lastRow = std::min(rowCount_ - 1, topRow_ + geometry.VisibleDataRows());
  const bool focused = GetFocus() == window_;
  HPEN pen = CreatePen(PS_SOLID, 1, kLineColor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  auto paintRow = [&](int row) {
    const int top = geometry.RowTop(row);
    for (int column = 0; column < ColCount(); ++column) {
      const int left = geometry.ColumnLeft(column);
      const int right = left + ColWidth(column);
      if (right + kGridLine <= area.left || left >= area.right) continue;
      // Data columns are clipped to the right of column 0, so columns scrolled to the left do not
      // paint over it. SelectClipRgn works on a copy, which is why the region can be deleted
      // straight away.
      const HRGN clip = CreateRectRgn(column == 0 ? 0 : fixedRight, area.top, area.right, area.bottom);
      SelectClipRgn(dc, clip);
      DeleteObject(clip);
      TGridDrawState state;
      state.Fixed = column == 0 || row == 0;
      // The whole current row counts as selected except its cell in column 0.
      state.Selected = !state.Fixed && row == row_;
      state.Focused = state.Selected && focused;
      const RECT cell{left, top, right, top + rowHeight_};
      DrawCell(dc, column, row, cell, state);
      // The lines right of and below the cell.
      MoveToEx(dc, right, top, nullptr);
      // LineTo leaves out its end point, so the line's own width is added to reach the corner.
      LineTo(dc, right, top + rowHeight_ + kGridLine);
      MoveToEx(dc, left, top + rowHeight_, nullptr);
      LineTo(dc, right + kGridLine, top + rowHeight_);
    }
    SelectClipRgn(dc, nullptr);
  };
  paintRow(0);
  for (int row = topRow_; row <= lastRow; ++row) paintRow(row);
  // The pen must be out of the device context before it can be deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  PaintMarkedRow(dc, geometry);
}

void TStringGrid::PaintMarkedRow(HDC dc, const TGridGeometry& geometry) {
  if (markedRow_ < topRow_ || markedRow_ > topRow_ + geometry.VisibleDataRows() || markedRow_ >= rowCount_) return;
  // Over the grid's lines round the row's data cells, in the highlight's
  // colour, as wide as the density makes a line.
  const int width = std::max(1, MulDiv(2, dpi_, 96));
  // The frame starts on the line above the row and ends on the line below it. For a row of height
  // 20 at top 21 it runs from 20 up to but not including 42.
  const int top = geometry.RowTop(markedRow_) - 1;
  const RECT frame{geometry.ColWidth(0) + 1, top, geometry.ColumnLeft(ColCount() - 1) + ColWidth(ColCount() - 1) + 1,
                   top + rowHeight_ + 2};
  const HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
  // FrameRect draws a border one pixel wide, so a thicker frame is made of rings, one inside the
  // other.
  for (int i = 0; i < width; ++i) {
    const RECT ring{frame.left + i, frame.top + i, frame.right - i, frame.bottom - i};
    FrameRect(dc, &ring, brush);
  }
}

// Scrolls as little as needed. With top row 5 and 10 full rows, row 3 makes the top 3, row 14
// changes nothing, and row 15 makes the top 15 - 10 + 1 = 6.
void TStringGrid::ShowRow(int row) {
  const int shown = VisibleDataRows();
  int top = topRow_;
  if (row < top) top = row;
  if (row >= top + shown) top = row - shown + 1;
  ScrollTo(top, leftOffset_);
}

// The way for mouse and keys to change the row. OnClick comes last, when the row is already
// current and in sight, and is not raised if the row stays the same, as with Up held down on row
// 1.
void TStringGrid::MoveRowByUser(int row) {
  row = std::clamp(row, 1, rowCount_ - 1);
  if (rowCount_ <= 1 || row == row_) return;
  row_ = row;
  // The current row stays in sight.
  ShowRow(row);
  InvalidateRect(window_, nullptr, FALSE);
  if (OnClick) OnClick();
}

// A column border takes the press first, then the box column, and then the data cells. The capture
// keeps mouse messages coming while a drag leaves the window.
void TStringGrid::MouseDown(int x, int y) {
  SetFocus(window_);
  const TGridGeometry geometry = Geometry();
  sizing_ = geometry.SizingColumnAt(x, y);
  if (sizing_ >= 0) {
    // Keeps the distance between pointer and width, so the border does not jump when grabbed. A
    // column of 100 grabbed at x 142 gives 42, and moving to 162 makes it 162 - 42 = 120.
    sizingFrom_ = x - ColWidth(sizing_);
    SetCapture(window_);
    return;
  }
  PressOnBox(x, y);
  const TGridPoint cell = geometry.CellAt(x, y);
  if (cell.Column < 1 || cell.Row < 1) return;
  picking_ = true;
  SetCapture(window_);
  const bool moved = cell.Row != row_;
  if (moved) {
    MoveRowByUser(cell.Row);
  } else if (OnClick) {
    // A press on the current row raises the click all the same.
    OnClick();
  }
}

// A press anywhere in column 0 of a data row ticks it, not just on the box, and the current row
// stays where it is. Returns false for other places or when the owner has set no handler.
bool TStringGrid::PressOnBox(int x, int y) {
  const TGridPoint cell = Geometry().CellAt(x, y);
  if (cell.Column != 0 || cell.Row < 1 || !OnSetCallChecked) return false;
  OnSetCallChecked(cell.Row);
  // The owner's answer may have changed for any row.
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  return true;
}

// Three cases: dragging a border, picking rows with the button held, or hovering, where the cursor
// alone changes.
void TStringGrid::MouseMove(int x, int y) {
  if (sizing_ >= 0) {
    SetColWidth(sizing_, std::max(0, x - sizingFrom_));
    return;
  }
  if (!picking_) {
    SetCursor(LoadCursorW(nullptr, Geometry().SizingColumnAt(x, y) >= 0 ? IDC_SIZEWE : IDC_ARROW));
    return;
  }
  // The pointer is treated as being right of column 0, so a drag that strays over the boxes goes
  // on picking rows.
  const TGridPoint cell = Geometry().CellAt(std::max(x, ColWidth(0) + kGridLine), y);
  if (cell.Row >= 1) MoveRowByUser(cell.Row);
}

// Left and right scroll by the width of column 1, since the selection covers whole rows. Targets
// past either end are limited in MoveRowByUser and ScrollTo.
void TStringGrid::KeyDown(WPARAM key) {
  const int page = VisibleDataRows();
  switch (key) {
    case VK_UP: MoveRowByUser(row_ - 1); break;
    case VK_DOWN: MoveRowByUser(row_ + 1); break;
    case VK_PRIOR: MoveRowByUser(row_ - page); break;
    case VK_NEXT: MoveRowByUser(row_ + page); break;
    case VK_HOME: MoveRowByUser(1); break;
    case VK_END: MoveRowByUser(rowCount_ - 1); break;
    case VK_LEFT: ScrollTo(topRow_, leftOffset_ - ColWidth(1)); break;
    case VK_RIGHT: ScrollTo(topRow_, leftOffset_ + ColWidth(1)); break;
    default: break;
  }
}

// The scroll position is changed here, after limiting it to the present geometry. Callers pass the
// current position to have it limited again after a change of size or row count. Does nothing
// before the window exists.
void TStringGrid::ScrollTo(int topRow, int leftOffset) {
  if (!window_) return;
  const TGridGeometry geometry = Geometry();
  topRow = geometry.ClampedTopRow(topRow);
  leftOffset = geometry.ClampedLeftOffset(leftOffset);
  if (topRow == topRow_ && leftOffset == leftOffset_) return;
  topRow_ = topRow;
  leftOffset_ = leftOffset;
  UpdateScrollBars();
  InvalidateRect(window_, nullptr, FALSE);
}

// When a bar appears or goes, the client area changes and the resulting WM_SIZE leads back here
// with the new size.
void TStringGrid::UpdateScrollBars() {
  if (window_) ShowScrollBars(window_, Geometry());
}

LRESULT TStringGrid::Respond(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // Drawn aside and shown at once, so a list fill does not flicker.
      PaintBuffered(window_, [this](HDC dc, const RECT& client) { Paint(dc, client); });
      return 0;
    // Reports the background as done: Paint covers the whole area itself, and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      UpdateScrollBars();
      // A larger window may show more than is left below the old top row, so the position is
      // limited again.
      ScrollTo(topRow_, leftOffset_);
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // These buttons take the focus and can tick a box, but do not move the current row.
      SetFocus(window_);
      PressOnBox(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE: MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // ReleaseCapture sends WM_CAPTURECHANGED, which comes through here as well. Handling that
      // message on its own ends a drag when another window takes the capture.
      if (message == WM_LBUTTONUP) ReleaseCapture();
      sizing_ = -1;
      picking_ = false;
      return 0;
    case WM_KEYDOWN: KeyDown(wParam); return 0;
    case WM_CONTEXTMENU: {
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Both coordinates are -1 when the menu was asked for with the keyboard.
      if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: at the current row.
        const RECT current = CellRect(1, row_);
        screen = {current.left + 10, current.bottom};
        ClientToScreen(window_, &screen);
      } else {
        // Only the data cells have a menu: a press on column 0 ticks, and
        // the header row is the columns' own.
        POINT inGrid = screen;
        ScreenToClient(window_, &inGrid);
        const TGridPoint cell = Geometry().CellAt(inGrid.x, inGrid.y);
        if (cell.Column < 1 || cell.Row < 1) return 0;
      }
      if (OnContextMenu) OnContextMenu(screen);
      return 0;
    }
    // Without this, IsDialogMessageW in the main window would use the arrow keys to move between
    // controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // The focus is part of how the current row is drawn, so gaining or losing it calls for a
    // repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(window_, nullptr, FALSE); return 0;
    case WM_MOUSEWHEEL: {
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Turning the wheel away from the user gives positive notches and scrolls up: one notch at
      // top row 10 asks for row 7.
      ScrollTo(topRow_ - notches * kWheelRows, leftOffset_);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = message == WM_VSCROLL;
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      // The message carries a dragged position in 16 bits; the structure fetched here has it in
      // full.
      info.fMask = SIF_ALL;
      GetScrollInfo(window_, vertical ? SB_VERT : SB_HORZ, &info);
      // One step is a row vertically and the width of column 1 horizontally, the same as for the
      // left and right keys.
      const int position = ScrolledPosition(info, LOWORD(wParam), vertical ? 1 : ColWidth(1));
      if (vertical)
        ScrollTo(position, leftOffset_);
      else
        ScrollTo(topRow_, position);
      return 0;
    }
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}
