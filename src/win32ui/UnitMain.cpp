/*
 * Builds the main window from system controls and carries traffic both ways between them and
 * logic_. Messages enter at Procedure, which finds the form behind the window handle and passes
 * them to Respond; keys are looked at earlier, in PreTranslate. Both end in calls on logic_, which
 * answers through the TWindowView methods that fill the grid, status bar, log and page. Create has
 * to run before those methods have controls to work on. Sizes depend on dpi_ and look_, so a
 * density change goes through ApplyFonts before Layout.
 */
#include "UnitMain.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "DropDownList.h"
#include "ErrorBox.h"
#include "WideText.h"
#include "WindowCommands.h"
#include "WindowFonts.h"
#include "WindowLayout.h"
#include "WindowsDesktop.h"
#include "catalogue/BookTable.h"
#include "catalogue/FilterItems.h"
#include "grid/ColumnZero.h"
#include "window/WindowPlacement.h"
#include "window/WindowTexts.h"

namespace {

constexpr const wchar_t* kWindowClassName = L"ChengyeTfrmMain";
// Tasks a transfer posts back to the window's thread.
constexpr UINT kPostedTask = WM_APP + 10;
constexpr UINT_PTR kTimer1 = 1;

// Child window ids, counting up from 100 for the grid to 111 for the find box. WM_COMMAND brings
// them back in the low word of wParam, where Respond compares them.
enum TControlId : int {
  kGridId = 100,
  kBrowserId,
  kLogId,
  kGroupId,
  kStatusId,
  kStageId,
  kSubjectId,
  kEditionId,
  kOpenId,
  kNextId,
  kPreviousId,
  kFindId,
};

// Widths of the status bar's panels by index, in pixels at 96 dots per inch. Panels 0, 1, 2 and 4
// go through Scaled, both at the start and after a density change.
constexpr std::array<int, 5> kPanelWidths{50, 100, 200, 600, 50};

std::wstring Utf8(std::string_view text) { return wide_text::FromUtf8(text); }

// CreateWindowExW takes a child's id in its menu parameter. Widening to INT_PTR first makes the
// integer as large as the handle it is cast to.
HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// Gives CB_ERR, which is -1, when nothing is selected in the box.
int SelectedIndex(HWND box) { return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)); }

// The extra character makes room for the terminating null, which GetWindowTextLengthW does not
// count. GetWindowTextW returns the number of characters copied without that null, so the resize
// cuts it off; an empty box gives an empty string.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The screen's density when the window is made; a window moved to a
// monitor of another hears of it (WM_DPICHANGED).
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

// logic_ receives this object as its view while no window exists. It is also declared before
// frmMain_, look_, dpi_ and waiter_, so those are not yet initialised while its constructor runs.
TfrmMain::TfrmMain(TWindowSettings settings) : logic_(std::move(settings), *this) {}

// The window goes in the destructor's body, before the members are destroyed, because messages
// sent during DestroyWindow still arrive at Respond and at the grid object.
TfrmMain::~TfrmMain() {
  if (frmMain_) DestroyWindow(frmMain_);
}

int TfrmMain::Scaled(int pixels) const { return ScaledTo(pixels, dpi_); }

// The order matters: dpi_ before anything is scaled, the window before its children, and the
// controls before FormCreate, since the logic works on them through the view. The window is shown
// last, with its controls built and placed.
void TfrmMain::Create(int showCommand) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = &TfrmMain::Procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
  type.hIconSm = type.hIcon;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class background is passed as its index plus one.
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClassName;
  RegisterClassExW(&type);

  dpi_ = ScreenDpi();
  const std::wstring caption = Utf8(window_texts::ApplicationTitle) + L" v" + Utf8(PROGRAM_VERSION);
  // Not clipping its children: the group box draws no background of its
  // own, the window's shows through it.
  const DWORD style = WS_OVERLAPPEDWINDOW;
  // Starts as the wanted client area and is grown by AdjustWindowRectEx to the outer size. Left
  // and top become negative then, so the width is right minus left and not right alone.
  RECT frame{0, 0, Scaled(kDesignClientWidth), Scaled(kDesignClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
  // Inside the work area of the monitor the program starts on.
  const TScreenRect placed = PlaceInWorkArea(StartingWorkArea(), static_cast<int>(frame.right - frame.left),
                                             static_cast<int>(frame.bottom - frame.top));
  // The last argument comes back in WM_NCCREATE, where Procedure ties the object to the window.
  frmMain_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClassName, caption.c_str(), style, placed.Left, placed.Top,
                             placed.Width, placed.Height, nullptr, nullptr, type.hInstance, this);
  error_box::SetOwner(frmMain_);
  // Attached before the controls and FormCreate, so that the waiter has its window, its message
  // number and the key handling by the time the logic first runs.
  waiter_.Attach(frmMain_, kPostedTask, [this](MSG& message) { return PreTranslate(message); });
  BuildControls();
  FormCreate();
  // Fires about once a second until the logic calls StopStartupTimer.
  SetTimer(frmMain_, kTimer1, 1000, nullptr);
  ShowWindow(frmMain_, showCommand);
  UpdateWindow(frmMain_);
}

// Controls are made with empty rectangles and get their places from Layout at the end. GroupBox1
// also acts as a switch: until it is set, Procedure leaves the window's messages to
// DefWindowProcW. The drop-down lists are made after it, so messages they send while being created
// already reach Respond.
void TfrmMain::BuildControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  sgBooks.Create(frmMain_, kGridId, {});
  sgBooks.SetColCount(3);
  sgBooks.SetRowCount(MaxBooks);
  // Row 0 is the header, so row 1 is the first book. SetRow does not raise OnClick, so no preview
  // is asked for here.
  sgBooks.SetRow(1);
  sgBooks.OnClick = [this] { btnPreviewClick(); };
  sgBooks.OnGetCallChecked = [this](int row) { return logic_.RowTicked(row); };
  sgBooks.OnSetCallChecked = [this](int row) { logic_.ToggleTick(row); };
  sgBooks.OnGetRowTextColor = [this](int row) { return logic_.RowTextColor(row); };
  sgBooks.OnContextMenu = [this](POINT screen) { sgBooksContextMenu(screen); };

  WebBrowser1.Create(frmMain_, kBrowserId, {});

  moLog.Create(frmMain_, kLogId, {});
  moLog.SetText(Utf8(window_texts::LogHint) + L"\r\n");

  GroupBox1 = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 0, 0, frmMain_,
                              Id(kGroupId), instance, nullptr);
  // Labels have no id. SS_NOPREFIX shows an ampersand as it is, and passing 0 for shown makes a
  // label that stays hidden until ShowFindLine.
  auto label = [&](const char* text, DWORD shown = WS_VISIBLE) {
    return CreateWindowExW(0, L"STATIC", Utf8(text).c_str(), WS_CHILD | shown | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                           frmMain_, nullptr, instance, nullptr);
  };
  auto button = [&](int id, const char* text) {
    return CreateWindowExW(0, L"BUTTON", Utf8(text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                           0, 0, frmMain_, Id(id), instance, nullptr);
  };
  // Made in their tab order: the list, the three lists, the buttons, the
  // log.
  Label1 = label("年段");
  cbxND = drop_down_list::Create(frmMain_, kStageId, filter_items::Stages());
  Label2 = label("科目");
  cbxKM = drop_down_list::Create(frmMain_, kSubjectId, filter_items::Subjects());
  Label3 = label("版本");
  cbxCB = drop_down_list::Create(frmMain_, kEditionId, filter_items::Editions());
  btnOpen = button(kOpenId, "打开");
  btnNext = button(kNextId, "下一页");
  btnPre = button(kPreviousId, "上一页");
  // The find line shows only from Ctrl+F on.
  pnFindLabel = label("查找书名", 0);
  edFind = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, frmMain_,
                           Id(kFindId), instance, nullptr);
  // TRUE keeps the hint visible while the empty box has the focus, which it gets as soon as the
  // find line opens.
  SendMessageW(edFind, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(Utf8("例如 三年级　回车找下一本，Esc 关闭").c_str()));
  lbFound = label("", 0);
  // These three calls change the stacking order alone: the find box comes right after the grid,
  // the log right after the last button, and the group box goes beneath the controls it surrounds.
  // Layout passes SWP_NOZORDER to keep it so.
  SetWindowPos(edFind, sgBooks.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(moLog.Handle(), btnPre, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(GroupBox1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  StatusBar1.Create(frmMain_, kStatusId);
  StatusBar1.AddPanel(Scaled(kPanelWidths[0]), TStatusBar::TAlign::Centre, Utf8("状态"));
  StatusBar1.AddPanel(Scaled(kPanelWidths[1]), TStatusBar::TAlign::Centre);
  StatusBar1.AddPanel(Scaled(kPanelWidths[2]), TStatusBar::TAlign::Centre);
  // Set by FormResize from the window's width, unscaled.
  StatusBar1.AddPanel(kPanelWidths[3], TStatusBar::TAlign::Left);
  StatusBar1.AddPanel(Scaled(kPanelWidths[4]), TStatusBar::TAlign::Left);

  // Fonts come before the layout, because Layout takes the row heights of the lists and labels
  // from look_.
  ApplyFonts();
  Layout();
}

// Runs at the start and again after a density change, with dpi_ already set. Controls hold the
// font handle they are given and not a copy, so after look_.Make they have to be handed the new
// ones.
void TfrmMain::ApplyFonts() {
  // The same texts as the three filter labels in BuildControls; a change to one belongs in the
  // other.
  const std::vector<std::string_view> labels{"年段", "科目", "版本"};
  std::vector<std::string_view> items;
  for (const auto& list : {filter_items::Stages(), filter_items::Subjects(), filter_items::Editions()})
    items.insert(items.end(), list.begin(), list.end());
  look_.Make(dpi_, items, labels);
  SendMessageW(StatusBar1.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(look_.Status()), TRUE);
  for (HWND control : {GroupBox1, Label1, cbxND, Label2, cbxKM, Label3, cbxCB, btnOpen, btnNext, btnPre, moLog.Handle(),
                       pnFindLabel, edFind, lbFound})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(look_.Form()), TRUE);
  sgBooks.SetFont(look_.List());
  sgBooks.SetDpi(dpi_);
  sgBooks.SetDefaultRowHeight(Scaled(20));
  sgBooks.SetColWidth(2, Scaled(273));
  // Comes last because it reads column 2's width and the digit width of the new font.
  FitColumns();
}

// Runs after a font or row count change and sets columns 0 and 1 anew, replacing widths the user
// has dragged. Column 2 is taken as it stands.
void TfrmMain::FitColumns() {
  // Column 0 holds the box and the widest row number shown; the title
  // column gives up what the list's width cannot hold besides.
  const int zero = ColumnZeroWidth(sgBooks.RowCount(), look_.DigitAdvance(), dpi_);
  sgBooks.SetColWidth(0, zero);
  RECT client{};
  GetClientRect(sgBooks.Handle(), &client);
  // One pixel per column goes to its grid line. With a client width of 600, column 0 at 40 and
  // column 2 at 273, this leaves 600 - 41 - 274 - 1 = 284 for the title. A negative result becomes
  // 0 below, and a wide list stops at the scaled 332.
  const int room = static_cast<int>(client.right) - (zero + 1) - (sgBooks.ColWidth(2) + 1) - 1;
  sgBooks.SetColWidth(1, std::max(0, std::min(Scaled(332), room)));
}

// PlaceControls works out the rectangles and this method applies them. The find controls are
// placed even while hidden, since moving them does not show them.
void TfrmMain::Layout() {
  RECT client{};
  GetClientRect(frmMain_, &client);
  const TWindowPlaces at =
      PlaceControls(client.right, client.bottom, dpi_, findShown_, look_.ItemRow().Height, look_.LabelRow().Height);
  // Collects the sixteen moves so that they are applied together and the controls do not shift one
  // after another. DeferWindowPos may return a different handle, which is why place stores the
  // result for the next call.
  HDWP moves = BeginDeferWindowPos(16);
  auto place = [&](HWND control, const RECT& r) {
    moves = DeferWindowPos(moves, control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(sgBooks.Handle(), at.List);
  place(pnFindLabel, at.FindLabel);
  place(edFind, at.FindText);
  place(lbFound, at.FoundCount);
  place(WebBrowser1.Handle(), at.Browser);
  place(moLog.Handle(), at.Log);
  place(GroupBox1, at.Group);
  place(Label1, at.Label1);
  place(Label2, at.Label2);
  place(Label3, at.Label3);
  place(cbxND, at.Stage);
  place(cbxKM, at.Subject);
  place(cbxCB, at.Edition);
  place(btnOpen, at.Open);
  place(btnNext, at.Next);
  place(btnPre, at.Previous);
  EndDeferWindowPos(moves);
  StatusBar1.Place(at.Status);
  FitDropDowns();
}

void TfrmMain::FitDropDowns() {
  // The closed list as high as its place in the window, 20 pixels with its
  // frame at 96 dots per inch.
  for (HWND box : {cbxND, cbxKM, cbxCB})
    drop_down_list::Fit(box, look_.ItemRow().Height, kDropDownItems, Scaled(kDesignListHeight));
}

// The grid's row numbers and tick boxes are turned on before the logic starts filling the list.
void TfrmMain::FormCreate() {
  sgBooks.FRowNumbers = true;
  sgBooks.FCheckBoxes = true;
  logic_.FormCreate();
}

// When FormClose returns false the window stays open and nothing else happens. Otherwise it is
// hidden and not destroyed; the destructor does that, so handles stay valid for commands still
// unwinding.
void TfrmMain::CloseRequested() {
  if (!logic_.FormClose()) return;
  // The program ends when control is back in the message loop: at once,
  // or once the commands running below this handler have finished.
  ShowWindow(frmMain_, SW_HIDE);
  PostQuitMessage(0);
}

void TfrmMain::Timer1Timer() { logic_.Timer1Timer(); }
void TfrmMain::cbxNDClick() { logic_.cbxNDClick(); }
void TfrmMain::btnOpenClick() { logic_.btnOpenClick(); }
// Tag is the direction: Respond passes 1 for the next page and -1 for the previous one.
void TfrmMain::btnNextClick(int Tag) { logic_.btnNextClick(Tag); }
void TfrmMain::btnPreviewClick() { logic_.btnPreviewClick(); }
void TfrmMain::FormResize() { logic_.FormResize(); }

// Takes screen coordinates, as WM_CONTEXTMENU gives them, and converts them because RowAt works in
// the grid's client area. A point on the header or outside the rows is passed on as no row, which
// leaves it to MenuFor to name the row.
void TfrmMain::sgBooksContextMenu(POINT screen) {
  POINT inGrid = screen;
  ScreenToClient(sgBooks.Handle(), &inGrid);
  const int pressed = sgBooks.RowAt(inGrid.y);
  const TBookMenu menu = logic_.MenuFor(pressed > 0 ? std::optional<int>(pressed) : std::nullopt);
  // While the menu is open a frame shows the book its commands are for.
  sgBooks.SetMarkedRow(menu.Row);
  const TWindowCommand chosen = ChooseFromBookMenu(frmMain_, screen, menu);
  // Row 0 means no mark. The frame is gone before the command runs, and the command gets the
  // menu's row, which may differ from the grid's current one.
  sgBooks.SetMarkedRow(0);
  RunCommand(logic_, chosen, menu.Row);
}

// The root check also accepts keys sent to windows nested inside a control, such as those within
// the page view. Commands found here run at once for the current row, and the key goes no further.
bool TfrmMain::PreTranslate(MSG& message) {
  if (message.message == WM_KEYDOWN && message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == frmMain_) {
    const TKeyPlace place = message.hwnd == sgBooks.Handle() ? TKeyPlace::List
                            : message.hwnd == edFind         ? TKeyPlace::FindLine
                                                             : TKeyPlace::Elsewhere;
    // GetKeyState is negative while a key is down, and tells the state as of the message being
    // handled.
    const TWindowCommand command =
        KeyCommand(message.wParam, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, place);
    if (command == TWindowCommand::NextControl || command == TWindowCommand::PreviousControl) {
      FocusNext(command == TWindowCommand::PreviousControl);
      return true;
    }
    if (command != TWindowCommand::None) {
      RunCommand(logic_, command, sgBooks.Row());
      return true;
    }
  }
  // IsDialogMessageW translates and dispatches what it takes, so a message answered with true must
  // not be dispatched again by the caller.
  return IsDialogMessageW(frmMain_, &message) != 0;
}

void TfrmMain::FocusNext(bool backwards) {
  // The list, the three filter lists, the buttons, the page, the log, and
  // round again; the find line, when open, under the list.
  std::vector<HWND> cycle{sgBooks.Handle()};
  if (findShown_) cycle.push_back(edFind);
  cycle.insert(cycle.end(), {cbxND, cbxKM, cbxCB, btnOpen, btnNext, btnPre, WebBrowser1.Handle(), moLog.Handle()});
  const HWND focused = GetFocus();
  // Stays -1 when the focus is on none of the controls in the cycle, and StepInCycle is given
  // that. IsChild below counts a focus deep inside the page view as the page itself.
  int at = -1;
  for (std::size_t i = 0; i < cycle.size() && at < 0; ++i)
    if (cycle[i] == focused || IsChild(cycle[i], focused)) at = static_cast<int>(i);
  SetFocus(cycle[static_cast<std::size_t>(StepInCycle(static_cast<int>(cycle.size()), at, backwards))]);
}

// The grid keeps GBK bytes and converts them when drawing, unlike the other texts of this view,
// which arrive as UTF-8.
void TfrmMain::SetCell(int column, int row, std::string_view gbk) { sgBooks.SetCells(column, row, gbk); }
std::string TfrmMain::Cell(int column, int row) const { return sgBooks.Cells(column, row); }
// More rows can mean wider row numbers, so the columns are fitted again.
void TfrmMain::SetRowCount(int rows) {
  sgBooks.SetRowCount(rows);
  FitColumns();
}
int TfrmMain::RowCount() const { return sgBooks.RowCount(); }
int TfrmMain::CurrentRow() const { return sgBooks.Row(); }

// SetRow neither scrolls nor raises OnClick, so the row is brought into sight separately and no
// preview starts from here.
void TfrmMain::GoToRow(int row) {
  sgBooks.SetRow(row);
  sgBooks.ShowRow(row);
}

void TfrmMain::RepaintList() { InvalidateRect(sgBooks.Handle(), nullptr, FALSE); }
void TfrmMain::SetPanelText(int panel, std::string_view text) { StatusBar1.SetPanelText(panel, Utf8(text)); }
void TfrmMain::SetPanelWidth(int panel, int pixels) { StatusBar1.SetPanelWidth(panel, pixels); }
void TfrmMain::RepaintStatus() { StatusBar1.Repaint(); }

std::string TfrmMain::ThousandsSeparator() const {
  // The comma stays in place if the locale query fails.
  wchar_t separator[8] = L",";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
  return wide_text::ToUtf8(separator);
}

void TfrmMain::InsertLogLine(int index, std::string_view line) { moLog.InsertLine(index, Utf8(line)); }

// Selected positions in the order stage, subject, edition, with -1 for a list that has no
// selection.
TFilterPicks TfrmMain::FilterPicks() const {
  return {SelectedIndex(cbxND), SelectedIndex(cbxKM), SelectedIndex(cbxCB)};
}

bool TfrmMain::WritePageDocument(std::string_view html) { return WebBrowser1.WriteDocument(Utf8(html)); }
bool TfrmMain::ShowPageImage(std::string_view bytes) { return WebBrowser1.ShowImage(bytes); }
void TfrmMain::ShowPageFailure(std::string_view text) { WebBrowser1.ShowFailure(Utf8(text), look_.Form()); }

// findShown_ is set before Layout, which passes it to PlaceControls to make room for the line. The
// old search text is kept but selected, so typing replaces it.
void TfrmMain::ShowFindLine() {
  findShown_ = true;
  for (HWND control : {pnFindLabel, edFind, lbFound}) ShowWindow(control, SW_SHOW);
  Layout();
  SetFocus(edFind);
  SendMessageW(edFind, EM_SETSEL, 0, -1);
}

// The focus moves to the list because the box that may have held it is now hidden. The count is
// cleared, while the text in the box remains for the next time.
void TfrmMain::HideFindLine() {
  findShown_ = false;
  for (HWND control : {pnFindLabel, edFind, lbFound}) ShowWindow(control, SW_HIDE);
  SetWindowTextW(lbFound, L"");
  Layout();
  SetFocus(sgBooks.Handle());
}

std::string TfrmMain::FindText() const { return wide_text::ToUtf8(WindowText(edFind)); }
void TfrmMain::SetFoundText(std::string_view text) { SetWindowTextW(lbFound, Utf8(text).c_str()); }

int TfrmMain::OuterWidth() const {
  RECT outer{};
  GetWindowRect(frmMain_, &outer);
  return static_cast<int>(outer.right - outer.left);
}

// KillTimer does not take back a WM_TIMER already in the queue, so one more Timer1Timer can still
// follow.
void TfrmMain::StopStartupTimer() { KillTimer(frmMain_, kTimer1); }

// The callback runs on this thread before the method returns; an empty one is skipped.
void TfrmMain::OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) {
  const TOpenOutcome outcome = OpenWithShell(frmMain_, path);
  if (ended) ended(outcome);
}

bool TfrmMain::ShowInFileManager(const std::filesystem::path& file) { return ShowInExplorer(frmMain_, file); }

void TfrmMain::CopyText(std::string_view text) { CopyToClipboard(frmMain_, Utf8(text)); }

void TfrmMain::ShowMessage(std::string_view text, TMessageIcon icon) {
  error_box::Tell(text, icon == TMessageIcon::Warning ? error_box::TBoxIcon::Warning : error_box::TBoxIcon::Error);
}

// Messages that arrive before WM_NCCREATE find no form pointer and get the default handling.
LRESULT CALLBACK TfrmMain::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* form = static_cast<TfrmMain*>(creation->lpCreateParams);
    // Stored here because CreateWindowExW has not returned yet, and messages handled during
    // creation need the handle.
    form->frmMain_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || !form->GroupBox1) return DefWindowProcW(window, message, wParam, lParam);
  return form->Respond(message, wParam, lParam);
}

LRESULT TfrmMain::Respond(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPostedTask: waiter_.RunPosted(); return 0;
    case WM_TIMER:
      if (wParam == kTimer1) Timer1Timer();
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // Notification codes have a meaning only together with the kind of control, so both code and
      // id are compared. CBN_SELCHANGE comes from the user's choice and not from a selection set
      // by the program.
      if (code == EN_CHANGE && id == kFindId)
        logic_.FindInTitles(TFindStep::Here);
      else if (code == CBN_SELCHANGE && (id == kStageId || id == kSubjectId || id == kEditionId))
        cbxNDClick();
      else if (code == BN_CLICKED && id == kOpenId)
        btnOpenClick();
      else if (code == BN_CLICKED && id == kNextId)
        btnNextClick(1);
      else if (code == BN_CLICKED && id == kPreviousId)
        btnNextClick(-1);
      return 0;
    }
    // Layout moves the controls first, then the logic sets the stretching status panel from the
    // window's new width.
    case WM_SIZE:
      Layout();
      FormResize();
      return 0;
    // The new density must be in dpi_ before fonts and panel widths are made from it. Moving to
    // the suggested rectangle comes last: the WM_SIZE it causes runs Layout with the new fonts and
    // FormResize for panel 3.
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ApplyFonts();
      for (const int panel : {0, 1, 2, 4}) StatusBar1.SetPanelWidth(panel, Scaled(kPanelWidths[panel]));
      SetWindowPos(frmMain_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MEASUREITEM: {
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item.CtlType != ODT_COMBOBOX) return FALSE;
      drop_down_list::MeasureItem(item, look_.ItemRow().Height);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType != ODT_COMBOBOX) return FALSE;
      drop_down_list::DrawItem(item, look_.ItemInk());
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels on the window's own button-face colour.
      auto dc = reinterpret_cast<HDC>(wParam);
      // The text's background and the returned brush have to match, or the letters would stand in
      // boxes of another colour. The system owns this brush, so it is not deleted.
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // The companion or Explorer may have changed the folder while the
      // window was in the background.
      if (LOWORD(wParam) != WA_INACTIVE) logic_.WindowActivated();
      // DefWindowProcW still has to run, since it gives the window the keyboard focus on
      // activation.
      return DefWindowProcW(frmMain_, message, wParam, lParam);
    // Not passed on to DefWindowProcW, which would destroy the window even when FormClose has
    // refused.
    case WM_CLOSE: CloseRequested(); return 0;
    default: return DefWindowProcW(frmMain_, message, wParam, lParam);
  }
}
