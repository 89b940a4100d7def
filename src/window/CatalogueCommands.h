#pragma once
// The window's catalogue: the start-up load about a second after the
// window opens, the filter, F5's refresh, and the save at the close.

#include "RowMarks.h"
#include "WindowState.h"
#include "catalogue/Filter.h"
#include "catalogue/Import.h"
#include "net/ConnectionShare.h"

class TCatalogueCommands {
 public:
  TCatalogueCommands(TWindowState& state, TRowMarks& marks) : s_(state), marks_(marks) {}

  // The start-up timer's tick: books.xl, or the service's catalogue.
  void StartupLoad();
  // The service's catalogue again, when it has a new one. The old list
  // stays in use until a whole new catalogue replaces it.
  void Refresh();
  // The whole table through the three lists' picks.
  void Filter();
  // The close's save of a whole catalogue, unless another program saved a
  // newer one since the window last read or wrote the cache. Throws
  // TFileError.
  void Save();
  // The window came to the front with nothing running: a newer catalogue
  // another program saved meanwhile replaces the one shown, as F5's would.
  void TakeNewerCache();
  // The window is asked to close: the save, unless it fails the first
  // time, when the window stays so the user can see to it. Whether the
  // window goes.
  bool Close();

  TFilterSelection CurrentSelection() const;

 private:
  std::optional<std::string> FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                net::TConnectionShare& connection);

  TWindowState& s_;
  TRowMarks& marks_;
};
