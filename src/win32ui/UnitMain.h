#pragma once
// The program's one window on Windows: the book list, the filter lists, the
// page preview, the download log and the status bar, from the system's own
// controls. What the window does is the window layer's
// (window/BookWindow.h): this class builds and lays out the controls, turns
// their messages and the keys into the layer's commands, and shows what
// the layer tells it.

#include <windows.h>

#include <string>

#include "LogMemo.h"
#include "MessageWaiter.h"
#include "PagePreview.h"
#include "StatusBar.h"
#include "UnitStringGrid.h"
#include "WindowLook.h"
#include "window/BookWindow.h"
#include "window/WindowView.h"

class TfrmMain final : public TWindowView {
 public:
  explicit TfrmMain(TWindowSettings settings);
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;
  ~TfrmMain() override;

  // Makes the window and its controls, runs FormCreate and starts Timer1.
  void Create(int showCommand);
  HWND Handle() const { return frmMain_; }

  // Controls.
  TStringGrid sgBooks;
  HWND GroupBox1 = nullptr;
  TStatusBar StatusBar1;
  HWND cbxND = nullptr;
  HWND Label1 = nullptr;
  HWND cbxKM = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND cbxCB = nullptr;
  HWND btnOpen = nullptr;
  HWND btnNext = nullptr;
  HWND btnPre = nullptr;
  TPagePreview WebBrowser1;
  TLogMemo moLog;
  // The find line under the list, shown by Ctrl+F.
  HWND pnFindLabel = nullptr;
  HWND edFind = nullptr;
  HWND lbFound = nullptr;

  // Handlers.
  void FormCreate();
  void Timer1Timer();
  void cbxNDClick();
  void btnOpenClick();
  void btnNextClick(int Tag);
  void btnPreviewClick();
  void FormResize();
  void sgBooksContextMenu(POINT screen);

  // What the window takes from a message before it is dispatched: its
  // keys, whichever control has the focus (F5), and Tab between the
  // controls. True when taken.
  bool PreTranslate(MSG& message);

  // TWindowView.
  void SetCell(int column, int row, std::string_view gbk) override;
  std::string Cell(int column, int row) const override;
  void SetRowCount(int rows) override;
  int RowCount() const override;
  int CurrentRow() const override;
  void GoToRow(int row) override;
  void RepaintList() override;
  void SetPanelText(int panel, std::string_view text) override;
  void SetPanelWidth(int panel, int pixels) override;
  void RepaintStatus() override;
  std::string ThousandsSeparator() const override;
  void InsertLogLine(int index, std::string_view line) override;
  TFilterPicks FilterPicks() const override;
  bool WritePageDocument(std::string_view html) override;
  bool ShowPageImage(std::string_view bytes) override;
  void ShowPageFailure(std::string_view text) override;
  void ShowFindLine() override;
  void HideFindLine() override;
  bool FindLineShown() const override { return findShown_; }
  std::string FindText() const override;
  void SetFoundText(std::string_view text) override;
  int OuterWidth() const override;
  void StopStartupTimer() override;
  void OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) override;
  bool ShowInFileManager(const std::filesystem::path& file) override;
  void CopyText(std::string_view text) override;
  void ShowMessage(std::string_view text, TMessageIcon icon) override;
  net::TWaiter& Waiter() override { return waiter_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Respond(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildControls();
  void ApplyFonts();
  void FitColumns();
  // Tab and Shift+Tab: the next control of the window's tab cycle.
  void FocusNext(bool backwards);
  void Layout();
  void FitDropDowns();
  int Scaled(int pixels) const;
  // The window's close: the save rule, then the program's end.
  void CloseRequested();

  TBookWindow logic_;
  HWND frmMain_ = nullptr;
  TWindowLook look_;
  int dpi_ = 96;
  TMessageWaiter waiter_;
  bool findShown_ = false;
};
