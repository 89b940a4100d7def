#pragma once
// The program's one window on Linux: the book list, the filter lists, the
// page preview, the download log and the status bar, from Qt's widgets.
// What the window does is the window layer's (window/BookWindow.h): this
// class builds and lays out the controls, turns their events and the keys
// into the layer's commands, and shows what the layer tells it.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "DesktopOpen.h"
#include "EventLoopWaiter.h"
#include "window/BookWindow.h"
#include "window/WindowView.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QWebEngineView;
class TBookListMenu;
class TDropDownList;
class TFindLine;
class TLogMemo;
class TPageFailureWatch;
class TSilentWebPage;
class TStatusBar;
class TStringGrid;

// The desktop as the window reaches it. Tests hand in their own.
struct TDesktopSeams {
  // Hands a file or a folder to the desktop's program for its type; must
  // not wait for it, and tells `ended` on the event loop how it went.
  std::function<void(const std::filesystem::path& path, const TOpenEnded& ended)> OpenDocument = &OpenWithDesktop;
  // Shows a file selected in the desktop's file manager; false when none
  // that can is there.
  std::function<bool(const std::filesystem::path& file)> ShowInFileManager = &::ShowInFileManager;
};

struct TMainSettings {
  TWindowSettings Window;
  TDesktopSeams Desktop;
};

class TfrmMain : public QWidget, public TWindowView {
  Q_OBJECT
 public:
  explicit TfrmMain(TMainSettings settings, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Controls. Each widget's objectName is its member's name: tests find them by it.
  TStringGrid* sgBooks;
  QGroupBox* GroupBox1;
  TStatusBar* StatusBar1;
  QTimer* Timer1;
  TDropDownList* cbxND;
  QLabel* Label1;
  TDropDownList* cbxKM;
  QLabel* Label2;
  QLabel* Label3;
  TDropDownList* cbxCB;
  QPushButton* btnOpen;
  QPushButton* btnNext;
  QPushButton* btnPre;
  QWebEngineView* WebBrowser1 = nullptr;  // made by StartBrowser
  TLogMemo* moLog;
  // Below the list, opened by Ctrl+F: a text to find in the listed titles.
  TFindLine* pnFind;
  // The list's context menu and its commands, each with its shortcut.
  TBookListMenu* pmBooks;

  // What the window does, and knows.
  TBookWindow& Logic() { return logic_; }

  // Handlers.
  void FormCreate();
  void Timer1Timer();
  void cbxNDClick();
  void btnOpenClick();
  void btnNextClick(QObject* sender);
  void btnPreviewClick();
  void WebBrowser1NewWindow2(bool& Cancel);
  void FormResize();
  void sgBooksContextMenu(const QPoint& position);

  // Gives the browser its silent page and the blank document. Happens by
  // itself once the book list has first been painted.
  void StartBrowser();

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
  bool FindLineShown() const override;
  std::string FindText() const override;
  void SetFoundText(std::string_view text) override;
  int OuterWidth() const override;
  void StopStartupTimer() override;
  void OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) override;
  bool ShowInFileManager(const std::filesystem::path& file) override;
  void CopyText(std::string_view text) override;
  void ShowMessage(std::string_view text, TMessageIcon icon) override;
  net::TWaiter& Waiter() override { return waiter_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Shift+Tab go round the list, the filter lists, the buttons, the
  // browser and the log.
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  // The frame is known from the window's first exposure on.
  void ArrivedOnScreen();
  // Centred in its screen's work area where it fits, else filling it from
  // its top left.
  void PlaceFrame();
  // Column 0 as wide as the box and the widest row number need.
  void FitColumnZero();
  // The window with its frame, as the window system has it now.
  QRect OuterGeometry() const;
  void ConnectHandlers();

  TMainSettings settings_;
  TEventLoopWaiter waiter_;
  TBookWindow logic_;
  TSilentWebPage* page_ = nullptr;
  TPageFailureWatch* pageWatch_ = nullptr;
  QWidget* browserPlace_ = nullptr;
  bool onScreen_ = false;  // mapped and framed by the window manager
};
