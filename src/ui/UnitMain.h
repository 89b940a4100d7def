#pragma once
// The program's one window: the book list, the filter lists, the page
// preview, the download log and the status bar.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DesktopOpen.h"
#include "EventLoopWaiter.h"
#include "catalogue/BookTable.h"
#include "catalogue/CatalogueListing.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/DataPlaces.h"
#include "catalogue/TickStore.h"
#include "catalogue/TitleSearch.h"
#include "download/BatchPace.h"
#include "download/BookDownload.h"
#include "net/FetchUrl.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWebEngineView;
class TDropDownList;
class TLogMemo;
class TSilentWebPage;
class TStatusBar;
class TStringGrid;

// What the window needs from the world outside it: the network and the
// desktop. Tests hand in their own.
struct TWindowSeams {
  // A catalogue file's bytes as net::FetchUrl fetches them, and a book as
  // download::DownloadBook downloads it; the window adds its own progress,
  // waiting and cancelling hooks.
  using TFetch = std::function<std::optional<std::string>(
      const std::string& url, std::size_t padding, const net::TFetchSettings& settings, const net::TFetchHooks& hooks)>;
  using TDownload = std::function<download::TDownloadOutcome(
      const download::TBookSource& source, const net::TFetchSettings& settings, const download::TRetryPolicy& retry,
      const net::TFetchHooks& hooks, const std::function<void(const download::TDownloadProgress&)>& progress)>;
  TFetch Fetch = &net::FetchUrl;
  TDownload Download = &download::DownloadBook;
  // Hands a file or a folder to the desktop's program for its type; must
  // not wait for it, and tells `ended` on the event loop how it went.
  std::function<void(const std::filesystem::path& path, const TOpenEnded& ended)> OpenDocument = &OpenWithDesktop;
  // Shows a file selected in the desktop's file manager; false when none
  // that can is there, and the window opens the file's folder instead.
  std::function<bool(const std::filesystem::path& file)> ShowInFileManager = &::ShowInFileManager;
};

// Where the window finds its files and its service.
struct TMainSettings {
  TDataPlaces Places;
  std::string CatalogueHost;
  std::string ResourceHost;
  net::TFetchSettings Fetch;
  download::TRetryPolicy Retry;
  TWindowSeams Seams;
};

class TfrmMain : public QWidget, public TCatalogueView {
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
  QWidget* pnFind;
  QLineEdit* edFind;
  QLabel* lbFound;
  // The list's context menu and its commands, each with its shortcut.
  QMenu* pmBooks;
  QAction* acTickedCount;  // says how many books are ticked; does nothing
  QAction* acTick;
  QAction* acTickAll;
  QAction* acClearTicks;
  QAction* acOpen;
  QAction* acFind;
  QAction* acFindNext;
  QAction* acFindPrevious;
  QAction* acOpenFolder;
  QAction* acCopyAddress;
  QAction* acRefresh;

  TBookTable& Books() { return *books_; }
  int CurPage() const { return curPage_; }
  const TTickStore& Ticks() const { return ticks_; }
  // Whether the book of `record` was in the books folder at the last look.
  bool InFolder(int record) const;
  // The record of the book in `row`; none for a row without one.
  std::optional<int> RecordOfRow(int row) const;

  // Handlers.
  void FormCreate();
  void FormClose();
  void Timer1Timer();
  void cbxNDClick();
  void btnOpenClick();
  void btnNextClick(QObject* sender);
  void btnPreviewClick();
  void WebBrowser1NewWindow2(bool& Cancel);
  void FormResize();
  // F5: the service's catalogue again, when it has a new one. The old list
  // stays in use until a whole new catalogue replaces it.
  void RefreshCatalogue();

  // The ticks, kept by book id: a row's box, every listed book, none.
  void ToggleTick(int row);
  void TickAllListed();
  void ClearTicks();
  // 打开 with ticked books: every ticked book not yet in the folder, a few
  // at a time; the folder opens once at the end.
  void DownloadTicked();
  // Looks at the books folder again and marks the books found there.
  void RefreshMarks();
  void ShowFind();
  void HideFind();
  void FindInTitles(TFindStep step);
  // The books folder in the file manager, with the book of `row` selected
  // when its file is there.
  void OpenBooksFolder(int row);
  void CopyAddress(int row);
  void sgBooksContextMenu(const QPoint& position);

  // TCatalogueView: what the catalogue code writes into the window.
  void SetCell(int column, int row, std::string_view text) override;
  void SetRowCount(int rows) override;
  void SetStatusText(int panel, std::string_view text) override;
  void RepaintStatus() override;

  // Gives the browser its silent page and the blank document. Happens by
  // itself once the book list has first been painted.
  void StartBrowser();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildFindLine();
  void BuildCommands();
  QAction* Command(const char* name, const char* text, const QKeySequence& keys, const std::function<void()>& handler);
  // The row a book command of the menu or its shortcut works on.
  int CommandRow() const;
  TFilterSelection CurrentSelection() const;
  std::vector<int> ListedRecords() const;
  void FolderOpenEnded(const std::filesystem::path& folder, const TOpenOutcome& outcome);
  // The frame is known from the window's first exposure on.
  void ArrivedOnScreen();
  void CentreFrame();
  // The window with its frame, as the window system has it now.
  QRect OuterGeometry() const;
  void ConnectHandlers();
  void WritePage(int book, const std::string& pageFile);
  void SetPanel(int panel, const QString& text);
  // The record index of the book in the current row; none when the row
  // holds no book.
  std::optional<int> SelectedBook() const;
  // The hooks every transfer of the window gets: its event loop runs while
  // it waits, and a close cancels it.
  net::TFetchHooks Hooks();
  TImportResult ImportFromService(const TLoadEvents& events);
  std::optional<std::string> FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                net::TConnectionShare& connection);
  download::TDownloadOutcome DownloadBook(const download::TBookSource& source);
  // Hands a downloaded book to the desktop, and says what to do when it has
  // no program for PDF files.
  void OpenBook(const std::filesystem::path& book);
  void BookOpenEnded(const std::filesystem::path& book, const TOpenOutcome& outcome);
  void ShowSize(std::uint64_t bytes);

  TMainSettings settings_;
  std::unique_ptr<TBookTable> books_;
  TCatalogueListing listing_{*this};
  TSilentWebPage* page_ = nullptr;
  QWidget* browserPlace_ = nullptr;
  int curPage_ = 0;
  TEventLoopWaiter waiter_;
  net::TCancelSource cancel_;
  // Set once the start-up load or a refresh has filled the table with a
  // whole catalogue, the only kind the close saves.
  bool catalogueWhole_ = false;
  // The version file the table came from; none when unknown.
  std::optional<std::string> catalogueVersion_;
  // The start-up load or a refresh is running, further down the stack.
  bool loading_ = false;
  // A close was refused because the save failed: the next close goes.
  bool saveRefused_ = false;
  bool onScreen_ = false;  // mapped and framed by the window manager
  TTickStore ticks_;
  std::vector<bool> inFolder_ = std::vector<bool>(MaxBooks + 1);
  bool batchRunning_ = false;
  // Books at once: the next batch starts where the last one ended.
  download::TBatchPace batchPace_;
  // The row the context menu was opened on, while it is open.
  std::optional<int> menuRow_;
};
