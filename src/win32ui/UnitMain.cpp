#include "UnitMain.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "DropDownList.h"
#include "ErrorBox.h"
#include "WideText.h"
#include "WindowFonts.h"
#include "catalogue/BookNames.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/Download.h"
#include "catalogue/FilterItems.h"
#include "catalogue/Import.h"
#include "catalogue/Preview.h"
#include "catalogue/Refresh.h"
#include "catalogue/StartupLoad.h"
#include "download/BatchDownload.h"
#include "download/BatchPlan.h"
#include "download/BatchText.h"
#include "download/BatchWatch.h"
#include "download/BookFile.h"
#include "download/BooksPresent.h"
#include "download/Leftovers.h"
#include "files/FileError.h"
#include "net/ConnectionShare.h"
#include "platform/Files.h"
#include "text/CodePage.h"
#include "text/TextToInt.h"

namespace {

constexpr const wchar_t* kWindowClassName = L"ChengyeTfrmMain";
// Tasks a transfer posts back to the window's thread.
constexpr UINT kPostedTask = WM_APP + 10;
constexpr UINT_PTR kTimer1 = 1;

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

// The window as laid out for 96 dots per inch.
constexpr int kClientWidth = 1147;
constexpr int kClientHeight = 711;
constexpr int kListWidth = 673;
constexpr int kLogHeight = 70;
constexpr int kGroupHeight = 49;
constexpr int kStatusHeight = 19;
constexpr int kFontPixels = 12;
constexpr int kFindHeight = 24;
constexpr std::array<int, 5> kPanelWidths{50, 100, 200, 600, 50};
// Panel 3 takes the window's width less this; not scaled with the screen.
constexpr int kPanel3Margin = 500;

// The text of a listed book whose file is in the books folder.
constexpr TRgb kInFolderColor{0, 128, 0};

enum TMenuCommand : UINT {
  kTickCommand = 1,
  kTickAllCommand,
  kClearTicksCommand,
  kOpenCommand,
  kFindCommand,
  kFindNextCommand,
  kFindPreviousCommand,
  kOpenFolderCommand,
  kCopyAddressCommand,
  kRefreshCommand,
};

const char* const kLogHint =
    "如果软件下载的PDF提示文件损坏或无法下载，请把链接中/assets_document/替换成/assets/，"
    "或把/assets/替换成/assets_document/  复制链接到浏览器上下载";

struct TPlace {
  int X, Y, Width, Height;
};

// The controls inside the group box, relative to it.
constexpr TPlace kLabel1{8, 21, 24, 12};
constexpr TPlace kStage{40, 16, 57, 20};
constexpr TPlace kLabel2{105, 20, 24, 12};
constexpr TPlace kSubject{136, 16, 89, 20};
constexpr TPlace kLabel3{235, 19, 24, 12};
constexpr TPlace kEdition{272, 16, 137, 20};
constexpr TPlace kOpen{504, 10, 145, 33};
constexpr TPlace kNext{697, 10, 97, 33};
constexpr TPlace kPrevious{841, 10, 97, 33};
// How many items a drop-down list shows before it scrolls.
constexpr int kDropDownItems = 8;
constexpr int kItemHeight = 12;

// Clears a flag when the work it marks ends, by an error too.
class TRunningMark {
 public:
  explicit TRunningMark(bool& running) : running_(running) { running_ = true; }
  ~TRunningMark() { running_ = false; }
  TRunningMark(const TRunningMark&) = delete;
  TRunningMark& operator=(const TRunningMark&) = delete;

 private:
  bool& running_;
};

std::wstring Utf8(const char* text) { return wide_text::FromUtf8(text); }

HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

std::wstring NoPdfProgramText(const std::filesystem::path& book) {
  return Utf8("没有安装打开 PDF 文件的程序，无法打开这本书。请安装一个 PDF 阅读器。\n\n书已下载到：\n") +
         book.wstring();
}

std::wstring NoFolderProgramText(const std::filesystem::path& folder) {
  return Utf8("没有可以打开文件夹的程序。书在：\n") + folder.wstring();
}

// The selected item's text, GBK, as the filter compares it.
std::string SelectedText(HWND box) {
  const LRESULT index = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (index < 0) return {};
  std::wstring text(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
  return wide_text::ToGbk(text);
}

int SelectedIndex(HWND box) { return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0)); }

// The number with the user's own thousands separator.
std::wstring Grouped(std::uint64_t number) {
  wchar_t separator[8] = L",";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
  std::wstring digits = std::to_wstring(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), separator);
  return digits;
}

UINT DpiOf(HWND window) {
  // Windows 10's call; older systems (and the start, before a window) have
  // the screen's.
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<TGetDpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi && window) return getDpi(window);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

}  // namespace

TfrmMain::TfrmMain(TMainSettings settings) : settings_(std::move(settings)), books_(std::make_unique<TBookTable>()) {}

TfrmMain::~TfrmMain() {
  if (frmMain_) DestroyWindow(frmMain_);
  if (formFont_) DeleteObject(formFont_);
  if (listFont_) DeleteObject(listFont_);
  if (statusFont_) DeleteObject(statusFont_);
}

int TfrmMain::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

void TfrmMain::Create(int showCommand) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = &TfrmMain::Procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
  type.hIconSm = type.hIcon;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClassName;
  RegisterClassExW(&type);

  dpi_ = static_cast<int>(DpiOf(nullptr));
  const std::wstring caption = Utf8(error_box::ApplicationTitle) + L" v" + Utf8(PROGRAM_VERSION);
  // Not clipping its children: the group box draws no background of its
  // own, the window's shows through it.
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, Scaled(kClientWidth), Scaled(kClientHeight)};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
  // Centred on the screen's work area.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;
  frmMain_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClassName, caption.c_str(), style, left, top, width, height,
                             nullptr, nullptr, type.hInstance, this);
  error_box::SetOwner(frmMain_);
  waiter_.Attach(frmMain_, kPostedTask, [this](MSG& message) { return PreTranslate(message); });
  BuildControls();
  error_box::Guard([this] { FormCreate(); });
  SetTimer(frmMain_, kTimer1, 1000, nullptr);
  timerRunning_ = true;
  ShowWindow(frmMain_, showCommand);
  UpdateWindow(frmMain_);
}

void TfrmMain::BuildControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  sgBooks.Create(frmMain_, kGridId, {});
  sgBooks.SetColCount(3);
  sgBooks.SetRowCount(MaxBooks);
  sgBooks.SetRow(1);
  sgBooks.OnClick = [this] { error_box::Guard([this] { btnPreviewClick(); }); };
  sgBooks.OnGetCallChecked = [this](int row) {
    const auto record = RecordOfRow(row);
    return record && ticks_.IsTicked((*books_)[*record].Id.View());
  };
  sgBooks.OnSetCallChecked = [this](int row) { error_box::Guard([&] { ToggleTick(row); }); };
  sgBooks.OnGetRowTextColor = [this](int row) -> std::optional<TRgb> {
    const auto record = RecordOfRow(row);
    if (record && InFolder(*record)) return kInFolderColor;
    return std::nullopt;
  };
  sgBooks.OnContextMenu = [this](POINT screen) { error_box::Guard([&] { sgBooksContextMenu(screen); }); };

  WebBrowser1.Create(frmMain_, kBrowserId, {}, [this](const std::string& url) { return FetchPageImage(url); });

  moLog.Create(frmMain_, kLogId, {});
  moLog.SetText(Utf8(kLogHint) + L"\r\n");

  GroupBox1 = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 0, 0, frmMain_,
                              Id(kGroupId), instance, nullptr);
  auto label = [&](const char* text) {
    return CreateWindowExW(0, L"STATIC", Utf8(text).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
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
  pnFindLabel = label("查找书名");
  edFind = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, frmMain_,
                           Id(kFindId), instance, nullptr);
  SendMessageW(edFind, EM_SETCUEBANNER, TRUE,
               reinterpret_cast<LPARAM>(Utf8("例如 三年级　回车找下一本，Esc 关闭").c_str()));
  lbFound = label("");
  ShowWindow(pnFindLabel, SW_HIDE);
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

  ApplyFonts();
  Layout();
}

void TfrmMain::ApplyFonts() {
  if (formFont_) DeleteObject(formFont_);
  if (listFont_) DeleteObject(listFont_);
  if (statusFont_) DeleteObject(statusFont_);
  formFont_ = window_fonts::Make(window_fonts::FormFace(), Scaled(kFontPixels));
  statusFont_ = window_fonts::StatusBar(static_cast<UINT>(dpi_));
  SendMessageW(StatusBar1.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(statusFont_), TRUE);
  listFont_ = window_fonts::Make(window_fonts::ListFace(), Scaled(kFontPixels));
  for (HWND control :
       {GroupBox1, Label1, cbxND, Label2, cbxKM, Label3, cbxCB, btnOpen, btnNext, btnPre, moLog.Handle()})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), TRUE);
  sgBooks.SetFont(listFont_);
  sgBooks.SetDefaultRowHeight(Scaled(20));
  sgBooks.SetColWidth(0, Scaled(40));
  sgBooks.SetColWidth(1, Scaled(332));
  sgBooks.SetColWidth(2, Scaled(273));
}

void TfrmMain::Layout() {
  RECT client{};
  GetClientRect(frmMain_, &client);
  const int width = client.right;
  const int statusTop = client.bottom - Scaled(kStatusHeight);
  const int groupTop = statusTop - Scaled(kGroupHeight);
  const int logTop = groupTop - Scaled(kLogHeight);
  const int listWidth = Scaled(kListWidth);
  HDWP moves = BeginDeferWindowPos(16);
  auto place = [&](HWND control, int x, int y, int w, int h) {
    moves =
        DeferWindowPos(moves, control, nullptr, x, y, std::max(0, w), std::max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  // The find line, when shown, takes the bottom of the list's place.
  const int findHeight = findShown_ ? Scaled(kFindHeight) : 0;
  const int findTop = logTop - findHeight;
  place(sgBooks.Handle(), 0, 0, listWidth, findTop);
  place(pnFindLabel, Scaled(4), findTop + Scaled(6), Scaled(56), Scaled(14));
  place(edFind, Scaled(62), findTop + Scaled(2), listWidth - Scaled(62 + 100), findHeight - Scaled(4));
  place(lbFound, listWidth - Scaled(94), findTop + Scaled(6), Scaled(90), Scaled(14));
  place(WebBrowser1.Handle(), listWidth, 0, width - listWidth, logTop);
  place(moLog.Handle(), 0, logTop, width, Scaled(kLogHeight));
  place(GroupBox1, 0, groupTop, width, Scaled(kGroupHeight));
  auto inGroup = [&](HWND control, const TPlace& at, int height) {
    place(control, Scaled(at.X), groupTop + Scaled(at.Y), Scaled(at.Width), height);
  };
  inGroup(Label1, kLabel1, Scaled(kLabel1.Height));
  inGroup(Label2, kLabel2, Scaled(kLabel2.Height));
  inGroup(Label3, kLabel3, Scaled(kLabel3.Height));
  const int droppedHeight = Scaled(kStage.Height + kDropDownItems * kItemHeight + 2);
  inGroup(cbxND, kStage, droppedHeight);
  inGroup(cbxKM, kSubject, droppedHeight);
  inGroup(cbxCB, kEdition, droppedHeight);
  inGroup(btnOpen, kOpen, Scaled(kOpen.Height));
  inGroup(btnNext, kNext, Scaled(kNext.Height));
  inGroup(btnPre, kPrevious, Scaled(kPrevious.Height));
  EndDeferWindowPos(moves);
  StatusBar1.Place({0, statusTop, width, client.bottom});
  FitDropDowns();
}

void TfrmMain::FitDropDowns() {
  for (HWND box : {cbxND, cbxKM, cbxCB}) {
    SendMessageW(box, CB_SETITEMHEIGHT, 0, Scaled(kItemHeight));
    SendMessageW(box, CB_SETMINVISIBLE, kDropDownItems, 0);
    // The closed list is as high as its place in the window, 20 pixels with
    // its frame, whatever the system adds to the field's height (wine adds
    // to the height it is given): corrected until it fits.
    const int wanted = Scaled(kStage.Height);
    auto given = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    for (int attempt = 0; attempt < 3; ++attempt) {
      RECT closed{};
      GetWindowRect(box, &closed);
      const int off = wanted - static_cast<int>(closed.bottom - closed.top);
      if (off == 0) break;
      given = std::max(1, given + off);
      SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), given);
    }
  }
}

void TfrmMain::FormCreate() {
  download::RemoveAbandonedFiles(settings_.Places.CatalogueFolder, settings_.Places.BooksFolder);
  sgBooks.FRowNumbers = true;
  sgBooks.FCheckBoxes = true;
  sgBooks.SetCells(0, 0, gbk::Literal("序号"));
  sgBooks.SetCells(1, 0, gbk::Literal("标题"));
  sgBooks.SetCells(2, 0, gbk::Literal("版本"));
}

void TfrmMain::FormClose() {
  // While books.xl exists the catalogue is never fetched again, so a
  // shortened one (a failed import, or one still running) would stand for
  // good. Row 1 holds a title only once books were listed; an empty list
  // must not overwrite a catalogue saved earlier.
  if (!catalogueWhole_ || sgBooks.Cells(1, 1).empty()) return;
  SaveCatalogue(*books_, catalogueVersion_, settings_.Places);
}

void TfrmMain::CloseRequested() {
  if (!saveRefused_) {
    if (!error_box::Guard([this] { FormClose(); })) {
      // The catalogue is not saved: the window stays, so the user can make
      // room or see to the folder and close again.
      saveRefused_ = true;
      return;
    }
  } else {
    // Asked again after a refusal: one more try, and the window goes either
    // way, or a disk that stays full would hold the user for good. A failed
    // save leaves the old books.xl whole; the user has seen the box once.
    try {
      FormClose();
    } catch (const std::exception&) {
    }
  }
  // Whatever still fetches, nested below this handler, ends now like a cut
  // transfer; its command finishes at once, and the program ends when
  // control is back in the message loop.
  cancel_.Cancel();
  ShowWindow(frmMain_, SW_HIDE);
  PostQuitMessage(0);
}

void TfrmMain::Timer1Timer() {
  KillTimer(frmMain_, kTimer1);
  timerRunning_ = false;
  const TRunningMark running(loading_);
  TStartupLoad load = RunStartupLoad(
      *books_, settings_.Places.CatalogueFolder,
      [this](const TLoadEvents& events) { return ImportFromService(events); }, listing_.LoadEvents(*books_));
  listing_.LoadEnded(*books_, load);
  catalogueWhole_ = load.Whole();
  catalogueVersion_ = std::move(load.VersionFile);
  RefreshMarks();
}

void TfrmMain::RefreshCatalogue() {
  // The catalogue being read would be read twice over.
  if (loading_ || timerRunning_) {
    SetStatusText(2, gbk::Literal("书目正在读取，请稍候"));
    return;
  }
  const TRunningMark running(loading_);
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  // A table that is not whole came from a failed import: any version is
  // new to it.
  TRefreshResult refreshed = ::RefreshCatalogue(catalogueWhole_ ? catalogueVersion_ : std::nullopt,
                                                settings_.CatalogueHost, fetch, listing_.ActivityEvents());
  if (refreshed.End != TRefreshResult::TEnd::Replaced) return;
  // Every command takes what it needs of the table before it waits, so a
  // download started from the old list, running below this handler, holds
  // nothing of the table freed here.
  books_ = std::move(refreshed.Books);
  catalogueVersion_ = std::move(refreshed.VersionFile);
  catalogueWhole_ = true;
  listing_.ShowReplaced(*books_);
  ticks_.KeepOnly(*books_);
  RefreshMarks();
}

TImportResult TfrmMain::ImportFromService(const TLoadEvents& events) {
  // The import's files come over one connection, which ends with it.
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  return ImportCatalogue(*books_, settings_.CatalogueHost, fetch, events);
}

TFilterSelection TfrmMain::CurrentSelection() const {
  TFilterSelection selection;
  selection.Stage = SelectedIndex(cbxND);
  selection.Subject = SelectedIndex(cbxKM);
  selection.SubjectText = SelectedText(cbxKM);
  selection.Edition = SelectedIndex(cbxCB);
  selection.EditionText = SelectedText(cbxCB);
  return selection;
}

void TfrmMain::cbxNDClick() { listing_.ShowFiltered(*books_, CurrentSelection()); }

std::optional<int> TfrmMain::SelectedBook() const {
  const std::string index = sgBooks.Cells(IndexColumn, sgBooks.Row());
  if (index.empty()) return std::nullopt;
  return TextToInt(index, 1);
}

void TfrmMain::btnPreviewClick() {
  const auto n = SelectedBook();
  if (!n) return;
  const int r = sgBooks.Row();
  curPage_ = 1;
  const std::string page = PageFileName(1);
  WritePage(*n, page);
  SetStatusText(2, sgBooks.Cells(1, r));
  SetStatusText(3, sgBooks.Cells(2, r) + " - " + page);
  SetPanel(4, {});
}

void TfrmMain::btnNextClick(int Tag) {
  const auto n = SelectedBook();
  if (!n) return;
  const int r = sgBooks.Row();
  curPage_ = SteppedPage(curPage_, Tag);
  const std::string page = PageFileName(ShownPage(curPage_));
  WritePage(*n, page);
  SetStatusText(3, sgBooks.Cells(2, r) + " - " + page);
}

void TfrmMain::WritePage(int book, const std::string& pageFile) {
  const std::string_view previewPath = (*books_)[book].PreviewPath.View();
  const std::string fragment = PreviewFragment(previewPath, pageFile);
  WebBrowser1.ShowPage(wide_text::FromGbk(fragment), gbk::ToUtf8(std::string(previewPath) + pageFile));
}

void TfrmMain::btnOpenClick() {
  if (ticks_.Count() > 0) return DownloadTicked();
  const auto n = SelectedBook();
  if (!n) return;
  SetStatusText(2, gbk::Literal("下载中 ... "));
  const TBookInfo& book = (*books_)[*n];
  const std::string url = PdfUrl(settings_.ResourceHost, book.Id.View());
  const std::vector<std::string> addresses = {url, download::AlternateAddress(url)};
  // Named over the catalogue as it stands now, which an import may still
  // be filling: the companion names the same table the same way.
  const TBookNames names(*books_);
  const std::filesystem::path local = settings_.Places.BooksFolder / platform::PathOfName(names.NameOf(*n));

  std::string delivered = url;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(local, ec) &&
      !download::AdoptFormerFile(local, names.FormerNamesOf(*n), addresses)) {
    std::filesystem::create_directories(local.parent_path(), ec);
    SetPanel(3, local.wstring());
    RepaintStatus();
    const download::TDownloadOutcome outcome = DownloadBook({addresses, local});
    switch (outcome.End) {
      case download::TDownloadEnd::Done: delivered = outcome.Url; break;
      case download::TDownloadEnd::FileError: std::rethrow_exception(outcome.Error);
      case download::TDownloadEnd::Cancelled: return;  // the window is closing
      case download::TDownloadEnd::Failed:
        SetStatusText(2, gbk::Literal("下载失败：") + outcome.Reason);
        SetStatusText(3, gbk::Literal("下载失败 ") + url);
        moLog.InsertLine(0, wide_text::FromGbk(url));
        return;
    }
  }
  moLog.InsertLine(1, wide_text::FromGbk(delivered));
  RefreshMarks();
  OpenBook(local);
  SetPanel(3, local.wstring());
  SetStatusText(2, gbk::Literal("下载完成"));
}

void TfrmMain::OpenBook(const std::filesystem::path& book) {
  // A normal window for the viewer: show command 0 would hide the window of
  // a viewer that honours it.
  const std::wstring file = book.wstring();
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(frmMain_, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return;
  if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE) {
    // The book's folder instead, where Explorer shows the book beside the
    // others, as the box says.
    const std::wstring folder = book.parent_path().wstring();
    ShellExecuteW(frmMain_, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    error_box::Tell(wide_text::ToUtf8(NoPdfProgramText(book)), error_box::TBoxIcon::Warning);
    return;
  }
  throw TFileError(TFileError::Action::Open, book, static_cast<int>(GetLastError()));
}

std::optional<int> TfrmMain::RecordOfRow(int row) const {
  if (row < 1 || row >= sgBooks.RowCount()) return std::nullopt;
  const std::string index = sgBooks.Cells(IndexColumn, row);
  if (index.empty()) return std::nullopt;
  const int record = TextToInt(index, 0);
  if (record < 1 || record > MaxBooks) return std::nullopt;
  return record;
}

std::vector<int> TfrmMain::ListedRecords() const {
  std::vector<int> records;
  for (int row = 1; row < sgBooks.RowCount(); ++row)
    if (const auto record = RecordOfRow(row)) records.push_back(*record);
  return records;
}

bool TfrmMain::InFolder(int record) const {
  return record >= 0 && record < static_cast<int>(inFolder_.size()) && inFolder_[static_cast<std::size_t>(record)];
}

void TfrmMain::ToggleTick(int row) {
  const auto record = RecordOfRow(row);
  if (!record) return;
  ticks_.Toggle((*books_)[*record].Id.View());
  InvalidateRect(sgBooks.Handle(), nullptr, FALSE);
}

void TfrmMain::TickAllListed() {
  for (const int record : ListedRecords()) ticks_.Tick((*books_)[record].Id.View());
  InvalidateRect(sgBooks.Handle(), nullptr, FALSE);
}

void TfrmMain::ClearTicks() {
  ticks_.Clear();
  InvalidateRect(sgBooks.Handle(), nullptr, FALSE);
}

void TfrmMain::RefreshMarks() {
  const TBookNames names(*books_);
  std::fill(inFolder_.begin(), inFolder_.end(), false);
  for (const int record : download::BooksInFolder(names, settings_.Places.BooksFolder))
    inFolder_[static_cast<std::size_t>(record)] = true;
  InvalidateRect(sgBooks.Handle(), nullptr, FALSE);
}

void TfrmMain::DownloadTicked() {
  // One batch at a time: a second would fetch the same books beside the
  // first. Every other command stays open while it runs.
  if (batchRunning_) {
    SetStatusText(2, gbk::Literal("正在下载勾选的书"));
    return;
  }
  const TRunningMark running(batchRunning_);
  const std::filesystem::path& folder = settings_.Places.BooksFolder;
  const download::TTickedBatch batch =
      download::TakeTickedBatch(*books_, ticks_.TickedRecords(*books_), folder, settings_.ResourceHost);
  const std::vector<download::TBookSource>& sources = batch.Sources;

  download::TBatchWatch watch(
      sources.size(), [this](std::string_view activity) { SetStatusText(2, activity); },
      [this, &sources](std::size_t book, const download::TDownloadOutcome& outcome) {
        if (outcome.End == download::TDownloadEnd::Cancelled) return;
        // Failures on top, where the user looks first; books below them.
        if (outcome.End == download::TDownloadEnd::Done) {
          moLog.InsertLine(1, wide_text::FromGbk(outcome.Url));
          RefreshMarks();
        } else {
          moLog.InsertLine(0, wide_text::FromGbk(sources[book].Urls.front()));
        }
      });
  if (!sources.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetPanel(3, folder.wstring());
    SetStatusText(2, download::BatchActivityText({0, sources.size(), 0, 0}));
    RepaintStatus();
    // Books come one after another over the same few connections.
    net::TConnectionShare connections;
    net::TFetchHooks hooks = Hooks();
    hooks.Share = &connections;
    if (!download::RunBatchAside(sources, batchPace_, settings_.Fetch, settings_.Retry, hooks, watch))
      return;  // the window is closing
  }

  for (const std::size_t book : watch.Arrived()) ticks_.Untick(batch.FetchedIds[book]);
  for (const std::string& id : batch.ThereIds) ticks_.Untick(id);
  RefreshMarks();
  const download::TBatchEnd end = watch.End(batch.ThereIds.size());
  SetStatusText(2, download::BatchEndText(end));
  if (end.Failed > 0) SetStatusText(3, gbk::Literal("下载失败 ") + watch.FirstFailedUrl());
  // One folder for the whole batch, not a viewer per book.
  if (end.Arrived + end.AlreadyThere > 0) OpenFolder(folder);
  if (watch.FirstFileError()) std::rethrow_exception(watch.FirstFileError());
}

void TfrmMain::OpenFolder(const std::filesystem::path& folder) {
  const std::wstring path = folder.wstring();
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(frmMain_, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) error_box::Tell(wide_text::ToUtf8(NoFolderProgramText(folder)), error_box::TBoxIcon::Warning);
}

void TfrmMain::OpenBooksFolder(int row) {
  const std::filesystem::path& folder = settings_.Places.BooksFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (const auto record = RecordOfRow(row)) {
    const std::filesystem::path book = folder / platform::PathOfName(TBookNames(*books_).NameOf(*record));
    if (std::filesystem::is_regular_file(book, ec)) {
      // Explorer with the book selected in its folder.
      const std::wstring arguments = L"/select,\"" + book.wstring() + L"\"";
      if (reinterpret_cast<INT_PTR>(
              ShellExecuteW(frmMain_, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL)) > 32)
        return;
    }
  }
  OpenFolder(folder);
}

void TfrmMain::CopyAddress(int row) {
  const auto record = RecordOfRow(row);
  if (!record) return;
  const std::wstring url = wide_text::FromUtf8(PdfUrl(settings_.ResourceHost, (*books_)[*record].Id.View()));
  if (!OpenClipboard(frmMain_)) return;
  EmptyClipboard();
  const std::size_t bytes = (url.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), url.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
  SetStatusText(2, gbk::Literal("已复制下载地址"));
}

void TfrmMain::sgBooksContextMenu(POINT screen) {
  POINT inGrid = screen;
  ScreenToClient(sgBooks.Handle(), &inGrid);
  const int pressed = sgBooks.RowAt(inGrid.y);
  const int row = pressed > 0 ? pressed : sgBooks.Row();
  const bool book = RecordOfRow(row).has_value();
  const std::size_t hidden = ticks_.Count() - ticks_.CountAmong(*books_, ListedRecords());
  std::string count = "已勾选 " + std::to_string(ticks_.Count()) + " 本";
  if (hidden > 0) count += "（" + std::to_string(hidden) + " 本不在列表中）";
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT id, const char* text, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, Utf8(text).c_str());
  };
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, wide_text::FromUtf8(count).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kTickCommand, "勾选/取消勾选这本书\tSpace", book);
  add(kTickAllCommand, "勾选列表中的全部书\tCtrl+A", true);
  add(kClearTicksCommand, "清除全部勾选\tCtrl+Shift+A", ticks_.Count() > 0);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kOpenCommand, "打开（有勾选时下载勾选的书）\tCtrl+O", true);
  add(kFindCommand, "查找书名\tCtrl+F", true);
  add(kFindNextCommand, "查找下一本\tF3", true);
  add(kFindPreviousCommand, "查找上一本\tShift+F3", true);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kOpenFolderCommand, "打开书籍文件夹\tCtrl+E", true);
  add(kCopyAddressCommand, "复制下载地址\tCtrl+C", book);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kRefreshCommand, "更新书目\tF5", true);
  const auto chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frmMain_, nullptr));
  DestroyMenu(menu);
  switch (chosen) {
    case kTickCommand: ToggleTick(row); break;
    case kTickAllCommand: TickAllListed(); break;
    case kClearTicksCommand: ClearTicks(); break;
    case kOpenCommand: btnOpenClick(); break;
    case kFindCommand: ShowFind(); break;
    case kFindNextCommand: FindInTitles(TFindStep::Next); break;
    case kFindPreviousCommand: FindInTitles(TFindStep::Previous); break;
    case kOpenFolderCommand: OpenBooksFolder(row); break;
    case kCopyAddressCommand: CopyAddress(row); break;
    case kRefreshCommand: RefreshCatalogue(); break;
    default: break;
  }
}

void TfrmMain::ShowFind() {
  findShown_ = true;
  for (HWND control : {pnFindLabel, edFind, lbFound}) ShowWindow(control, SW_SHOW);
  Layout();
  SetFocus(edFind);
  SendMessageW(edFind, EM_SETSEL, 0, -1);
}

void TfrmMain::HideFind() {
  findShown_ = false;
  for (HWND control : {pnFindLabel, edFind, lbFound}) ShowWindow(control, SW_HIDE);
  SetWindowTextW(lbFound, L"");
  Layout();
  SetFocus(sgBooks.Handle());
}

void TfrmMain::FindInTitles(TFindStep step) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edFind)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edFind, text.data(), static_cast<int>(text.size()))));
  if (!findShown_ || text.empty()) {
    if (step != TFindStep::Here) ShowFind();
    SetWindowTextW(lbFound, L"");
    return;
  }
  const std::vector<int> found = FindBooks(*books_, CurrentSelection(), wide_text::ToGbk(text));
  // The rows are what the three lists select; the found books among them.
  std::vector<int> rows;
  for (int row = 1; row < sgBooks.RowCount(); ++row)
    if (const auto record = RecordOfRow(row); record && std::binary_search(found.begin(), found.end(), *record))
      rows.push_back(row);
  const int row = FoundRow(rows, sgBooks.Row(), step);
  if (row == 0) {
    SetWindowTextW(lbFound, Utf8("没有找到").c_str());
    return;
  }
  const auto at = std::lower_bound(rows.begin(), rows.end(), row);
  const std::wstring place = std::to_wstring(at - rows.begin() + 1) + L"/" + std::to_wstring(rows.size());
  SetWindowTextW(lbFound, place.c_str());
  if (row == sgBooks.Row()) return;
  sgBooks.SetRow(row);
  sgBooks.ShowRow(row);
  // As a move of the current row by the keyboard: the book's first page.
  btnPreviewClick();
}

bool TfrmMain::PreTranslate(MSG& message) {
  if (message.message == WM_KEYDOWN && message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == frmMain_) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // Space, Ctrl+A and Ctrl+C mean the list's row only while the list has
    // the focus: elsewhere they press a button, select or copy the log's
    // text.
    const bool inList = message.hwnd == sgBooks.Handle();
    std::function<void()> command;
    if (message.hwnd == edFind && message.wParam == VK_ESCAPE) command = [this] { HideFind(); };
    if (message.hwnd == edFind && message.wParam == VK_RETURN)
      command = [this, shift] { FindInTitles(shift ? TFindStep::Previous : TFindStep::Next); };
    switch (command ? 0 : message.wParam) {
      case 'F':
        if (control) command = [this] { ShowFind(); };
        break;
      case VK_F3: command = [this, shift] { FindInTitles(shift ? TFindStep::Previous : TFindStep::Next); }; break;
      case VK_F5: command = [this] { RefreshCatalogue(); }; break;
      case VK_SPACE:
        if (inList && !control) command = [this] { ToggleTick(sgBooks.Row()); };
        break;
      case 'A':
        if (control && shift)
          command = [this] { ClearTicks(); };
        else if (control && inList)
          command = [this] { TickAllListed(); };
        break;
      case 'O':
        if (control) command = [this] { btnOpenClick(); };
        break;
      case 'E':
        if (control) command = [this] { OpenBooksFolder(sgBooks.Row()); };
        break;
      case 'C':
        if (control && inList) command = [this] { CopyAddress(sgBooks.Row()); };
        break;
      default: break;
    }
    if (command) {
      error_box::Guard(command);
      return true;
    }
  }
  return IsDialogMessageW(frmMain_, &message) != 0;
}

void TfrmMain::FormResize() {
  RECT outer{};
  GetWindowRect(frmMain_, &outer);
  // Below the margin panel 3 vanishes and panel 4 follows panel 2.
  StatusBar1.SetPanelWidth(3, std::max(0, static_cast<int>(outer.right - outer.left) - kPanel3Margin));
}

void TfrmMain::SetCell(int column, int row, std::string_view text) { sgBooks.SetCells(column, row, text); }
void TfrmMain::SetRowCount(int rows) { sgBooks.SetRowCount(rows); }
void TfrmMain::SetStatusText(int panel, std::string_view text) { SetPanel(panel, wide_text::FromGbk(text)); }
void TfrmMain::RepaintStatus() { StatusBar1.Repaint(); }
void TfrmMain::SetPanel(int panel, const std::wstring& text) { StatusBar1.SetPanelText(panel, text); }

net::TFetchHooks TfrmMain::Hooks() {
  net::TFetchHooks hooks;
  hooks.Waiter = &waiter_;
  hooks.Cancel = &cancel_;
  return hooks;
}

void TfrmMain::ShowSize(std::uint64_t bytes) { SetPanel(4, Utf8("大小 ") + Grouped(bytes)); }

std::optional<std::string> TfrmMain::FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                        net::TConnectionShare& connection) {
  net::TFetchHooks hooks = Hooks();
  hooks.Share = &connection;
  hooks.Progress = [this](std::uint64_t total) { ShowSize(total); };
  return settings_.Seams.Fetch(url, padding, settings_.Fetch, hooks);
}

std::optional<std::string> TfrmMain::FetchPageImage(const std::string& url) {
  return settings_.Seams.Fetch(url, 0, settings_.Fetch, Hooks());
}

download::TDownloadOutcome TfrmMain::DownloadBook(const download::TBookSource& source) {
  auto progress = [this](const download::TDownloadProgress& now) {
    ShowSize(now.Bytes);
    std::wstring activity = Utf8("下载中 ... ");
    if (now.Total && *now.Total > 0) activity += std::to_wstring(now.Bytes * 100 / *now.Total) + L"%";
    SetPanel(2, activity);
  };
  return settings_.Seams.Download(source, settings_.Fetch, settings_.Retry, Hooks(), progress);
}

LRESULT CALLBACK TfrmMain::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* form = static_cast<TfrmMain*>(creation->lpCreateParams);
    form->frmMain_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || !form->GroupBox1) return DefWindowProcW(window, message, wParam, lParam);
  return form->Respond(message, wParam, lParam);
}

LRESULT TfrmMain::Respond(UINT message, WPARAM wParam, LPARAM lParam) {
  using error_box::Guard;
  switch (message) {
    case kPostedTask: waiter_.RunPosted(); return 0;
    case WM_TIMER:
      if (wParam == kTimer1) Guard([this] { Timer1Timer(); });
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (code == EN_CHANGE && id == kFindId)
        Guard([this] { FindInTitles(TFindStep::Here); });
      else if (code == CBN_SELCHANGE && (id == kStageId || id == kSubjectId || id == kEditionId))
        Guard([this] { cbxNDClick(); });
      else if (code == BN_CLICKED && id == kOpenId)
        Guard([this] { btnOpenClick(); });
      else if (code == BN_CLICKED && id == kNextId)
        Guard([this] { btnNextClick(1); });
      else if (code == BN_CLICKED && id == kPreviousId)
        Guard([this] { btnNextClick(-1); });
      return 0;
    }
    case WM_SIZE:
      Layout();
      Guard([this] { FormResize(); });
      return 0;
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
      drop_down_list::MeasureItem(item, Scaled(kItemHeight));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType != ODT_COMBOBOX) return FALSE;
      drop_down_list::DrawItem(item);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels on the window's own button-face colour.
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // The companion or Explorer may have changed the folder while the
      // window was in the background.
      if (LOWORD(wParam) != WA_INACTIVE && !loading_) Guard([this] { RefreshMarks(); });
      return DefWindowProcW(frmMain_, message, wParam, lParam);
    case WM_CLOSE: CloseRequested(); return 0;
    default: return DefWindowProcW(frmMain_, message, wParam, lParam);
  }
}
