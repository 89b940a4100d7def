#pragma once
// The program's one window on Windows: the book list, the filter lists, the
// page preview, the download log and the status bar, built from the
// system's own controls. Its handlers are thin: they read the controls and
// call the same core the companion and the Linux window call.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogMemo.h"
#include "MessageWaiter.h"
#include "PagePreview.h"
#include "StatusBar.h"
#include "UnitStringGrid.h"
#include "catalogue/BookTable.h"
#include "catalogue/CatalogueListing.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/DataPlaces.h"
#include "catalogue/TickStore.h"
#include "catalogue/TitleSearch.h"
#include "download/BatchPace.h"
#include "download/BookDownload.h"
#include "net/FetchUrl.h"

// What the window needs from the world outside it: the network and the
// shell. Tests may hand in their own.
struct TWindowSeams {
  using TFetch = std::function<std::optional<std::string>(
      const std::string& url, std::size_t padding, const net::TFetchSettings& settings, const net::TFetchHooks& hooks)>;
  using TDownload = std::function<download::TDownloadOutcome(
      const download::TBookSource& source, const net::TFetchSettings& settings, const download::TRetryPolicy& retry,
      const net::TFetchHooks& hooks, const std::function<void(const download::TDownloadProgress&)>& progress)>;
  TFetch Fetch = &net::FetchUrl;
  TDownload Download = &download::DownloadBook;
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

class TfrmMain final : public TCatalogueView {
 public:
  explicit TfrmMain(TMainSettings settings);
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
  void FormClose();
  void Timer1Timer();
  void cbxNDClick();
  void btnOpenClick();
  void btnNextClick(int Tag);
  void btnPreviewClick();
  void FormResize();
  // F5: the service's catalogue again, when it has a new one. The old list
  // stays in use until a whole new catalogue replaces it.
  void RefreshCatalogue();

  // The list's own commands, from its context menu and its keys. `row` is
  // the row they are for: the one pressed on, or the current one.
  void ToggleTick(int row);
  void TickAllListed();
  void ClearTicks();
  // 打开 with books ticked: every ticked book not yet in the folder, a few
  // at a time, with the batch's progress in panel 2.
  void DownloadTicked();
  // Which listed books are in the books folder, marked in green.
  void RefreshMarks();
  void OpenBooksFolder(int row);
  void CopyAddress(int row);
  void sgBooksContextMenu(POINT screen);
  void ShowFind();
  void HideFind();
  void FindInTitles(TFindStep step);

  // What the window takes from a message before it is dispatched: its
  // keys, whichever control has the focus (F5), and Tab between the
  // controls. True when taken.
  bool PreTranslate(MSG& message);

  // TCatalogueView: what the catalogue code writes into the window.
  void SetCell(int column, int row, std::string_view text) override;
  void SetRowCount(int rows) override;
  void SetStatusText(int panel, std::string_view text) override;
  void RepaintStatus() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Respond(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildControls();
  void ApplyFonts();
  void Layout();
  void FitDropDowns();
  int Scaled(int pixels) const;
  // The window's close: the save rule, then the program's end.
  void CloseRequested();

  void WritePage(int book, const std::string& pageFile);
  void SetPanel(int panel, const std::wstring& text);
  // The record index of the book in the current row; none when the row
  // holds no book.
  std::optional<int> SelectedBook() const;
  net::TFetchHooks Hooks();
  TImportResult ImportFromService(const TLoadEvents& events);
  std::optional<std::string> FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                net::TConnectionShare& connection);
  std::optional<std::string> FetchPageImage(const std::string& url);
  download::TDownloadOutcome DownloadBook(const download::TBookSource& source);
  void OpenBook(const std::filesystem::path& book);
  void OpenFolder(const std::filesystem::path& folder);
  std::optional<int> RecordOfRow(int row) const;
  TFilterSelection CurrentSelection() const;
  std::vector<int> ListedRecords() const;
  bool InFolder(int record) const;
  void ShowSize(std::uint64_t bytes);

  TMainSettings settings_;
  std::unique_ptr<TBookTable> books_;
  TCatalogueListing listing_{*this};
  HWND frmMain_ = nullptr;
  HFONT formFont_ = nullptr;
  HFONT listFont_ = nullptr;
  HFONT statusFont_ = nullptr;
  int dpi_ = 96;
  int curPage_ = 0;
  TMessageWaiter waiter_;
  net::TCancelSource cancel_;
  // Set once the start-up load or a refresh has filled the table with a
  // whole catalogue, the only kind the close saves.
  bool catalogueWhole_ = false;
  // The version file the table came from; none when unknown.
  std::optional<std::string> catalogueVersion_;
  // The start-up load or a refresh is running, further down the stack.
  bool loading_ = false;
  bool timerRunning_ = false;
  bool batchRunning_ = false;
  // Books at once: the next batch starts where the last one ended.
  download::TBatchPace batchPace_;
  bool findShown_ = false;
  TTickStore ticks_;
  // By record: the book's file is in the books folder.
  std::vector<bool> inFolder_ = std::vector<bool>(MaxBooks + 1, false);
  // A close was refused because the save failed: the next close goes.
  bool saveRefused_ = false;
};
