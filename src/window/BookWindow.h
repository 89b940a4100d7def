#pragma once
// The program's window without a toolkit: what it knows and every command
// it has, the described handlers and the additions, written once for every
// window. A window builds its controls, turns their events and its keys
// into these commands, and shows what they tell it through TWindowView.
// Each command reports an error that ends it in the window's error box.

#include <memory>
#include <optional>

#include "CatalogueCommands.h"
#include "DesktopCommands.h"
#include "DownloadCommands.h"
#include "FindCommands.h"
#include "PreviewCommands.h"
#include "RowMarks.h"
#include "WindowSettings.h"
#include "WindowState.h"
#include "WindowView.h"
#include "catalogue/TitleSearch.h"

class TBookWindow {
 public:
  TBookWindow(TWindowSettings settings, TWindowView& view);
  TBookWindow(const TBookWindow&) = delete;
  TBookWindow& operator=(const TBookWindow&) = delete;
  ~TBookWindow();

  // The handlers. FormCreate writes the list's header row; FormClose runs
  // the close's save rule and says whether the window goes; FormResize
  // gives status panel 3 the window's width less 500; Timer1Timer is the
  // start-up load; cbxNDClick the filter; btnPreviewClick and btnNextClick
  // the preview; btnOpenClick the download.
  void FormCreate();
  bool FormClose();
  void FormResize();
  void Timer1Timer();
  void cbxNDClick();
  void btnPreviewClick();
  void btnNextClick(int Tag);
  void btnOpenClick();
  void WebBrowser1NewWindow2(bool& Cancel);
  // The window's browser could not load the page written into it.
  void PageFailed();

  // F5.
  void RefreshCatalogue();
  // The window came to the front: the companion or the file manager may
  // have changed the books folder meanwhile.
  void WindowActivated();
  // The ticks, kept by book id: a row's box, every listed book, none.
  void ToggleTick(int row);
  void TickAllListed();
  void ClearTicks();
  void RefreshMarks();
  void ShowFind();
  void HideFind();
  void FindInTitles(TFindStep step);
  void OpenBooksFolder(int row);
  void CopyAddress(int row);
  TBookMenu MenuFor(std::optional<int> pressedRow) const;

  // The grid's questions to its owner, asked while it paints.
  bool RowTicked(int row) const;
  std::optional<TRgb> RowTextColor(int row) const;

  // What the window knows.
  const TBookTable& Books() const { return *state_->Books; }
  int CurPage() const { return state_->CurPage; }
  const TTickStore& Ticks() const { return state_->Ticks; }
  const download::TBatchPace& BatchPace() const { return state_->BatchPace; }
  bool InFolder(int record) const { return marks_.InFolder(record); }
  std::optional<int> RecordOfRow(int row) const { return state_->RecordOfRow(row); }
  bool Closing() const { return state_->Closing; }

 private:
  std::unique_ptr<TWindowState> state_;
  TRowMarks marks_;
  TDesktopCommands desktop_;
  TCatalogueCommands catalogue_;
  TPreviewCommands preview_;
  TDownloadCommands downloads_;
  TFindCommands find_;
};
