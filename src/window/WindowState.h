#pragma once
// What the window knows, shared by its commands: the catalogue and its
// version, what is running, the page shown, the ticks and the marks, and
// the rows' books. Every command leaves it consistent before it waits,
// since any other command, the close included, may run inside the wait.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ListedRows.h"
#include "WindowSettings.h"
#include "WindowView.h"
#include "catalogue/BookNames.h"
#include "catalogue/BookTable.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/CatalogueListing.h"
#include "catalogue/TickStore.h"
#include "download/BatchPace.h"
#include "net/TransferLoop.h"

struct TWindowState {
  TWindowState(TWindowSettings settings, TWindowView& view);

  // The hooks every transfer of the window gets: the window's events run
  // while it waits, and the close cancels it.
  net::TFetchHooks Hooks();
  // Runs a command; an error that leaves it ends it there and is shown in
  // the error box. False when that happened.
  bool Guard(const std::function<void()>& command);
  std::optional<int> RecordOfRow(int row) const { return Rows.RecordOfRow(row, *Books); }
  // The books' file names over the table as it stands, decided again only
  // once the table has been replaced or has grown since; kept by whoever
  // still uses them.
  std::shared_ptr<const TBookNames> Names();
  // A new table in place of the one in use, which is returned.
  std::unique_ptr<TBookTable> ReplaceBooks(std::unique_ptr<TBookTable> books);
  void SetPanel(int panel, std::string_view text) { View.SetPanelText(panel, text); }
  void ShowSize(std::uint64_t bytes);
  // Whether something that runs after a wait can still tell it: false once
  // the window is closing, or for a callback of a window that is gone.
  std::function<bool()> StillThere() const;

  TWindowSettings Settings;
  TWindowView& View;
  TListedRows Rows;
  TCatalogueListing Listing;
  std::unique_ptr<TBookTable> Books;
  // The version file the table came from; none when unknown.
  std::optional<std::string> CatalogueVersion;
  // Set once the start-up load or a refresh has filled the table with a
  // whole catalogue, the only kind the close saves.
  bool CatalogueWhole = false;
  // The start-up timer has not fired yet.
  bool StartupPending = true;
  // The start-up load or a refresh is running, further down the stack.
  bool Loading = false;
  // The cache on disk as the window last read or wrote it: a close finds
  // by it whether another program (the companion's refresh) saved a newer
  // catalogue since. None before the start-up load.
  std::optional<TCacheStamp> CacheSeen;
  // The table came from the service (an import, a refresh) after the
  // cache was last read or written.
  bool TableIsNewer = false;
  // Commands waiting for a transfer, further down the stack.
  int Waiting = 0;
  // A close was refused because the save failed: the next close goes.
  bool SaveRefused = false;
  bool Closing = false;
  bool BatchRunning = false;
  // Books at once: the next batch starts where the last one ended.
  download::TBatchPace BatchPace;
  int CurPage = 0;
  TTickStore Ticks;
  // By record: the book's own file was in the books folder at the last look.
  std::vector<bool> InFolder;
  net::TCancelSource Cancel;

 private:
  // Gone with the window, for what may call back later.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  // The names of table number namedTable_ with namedCount_ books.
  std::shared_ptr<const TBookNames> names_;
  unsigned tables_ = 0;  // tables taken up so far
  unsigned namedTable_ = 0;
  int namedCount_ = -1;
};

// Counts a command as waiting for as long as it runs.
class TWaitingMark {
 public:
  explicit TWaitingMark(int& waiting) : waiting_(waiting) { ++waiting_; }
  ~TWaitingMark() { --waiting_; }
  TWaitingMark(const TWaitingMark&) = delete;
  TWaitingMark& operator=(const TWaitingMark&) = delete;

 private:
  int& waiting_;
};

// Sets a flag while a piece of work runs, and clears it when the work ends,
// by an error too.
class TRunningMark {
 public:
  explicit TRunningMark(bool& running) : running_(running) { running_ = true; }
  ~TRunningMark() { running_ = false; }
  TRunningMark(const TRunningMark&) = delete;
  TRunningMark& operator=(const TRunningMark&) = delete;

 private:
  bool& running_;
};
