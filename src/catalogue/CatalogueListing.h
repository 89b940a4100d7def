#pragma once
// Writes what the catalogue code finds into a window's book list and status
// panels, in the order the window has always shown it. Every window that
// shows the catalogue as a list of rows uses it over its own TCatalogueView.

#include <optional>

#include "BookTable.h"
#include "CatalogueView.h"
#include "Filter.h"
#include "LoadEvents.h"
#include "StartupLoad.h"

class TCatalogueListing {
 public:
  explicit TCatalogueListing(TCatalogueView& view) : view_(view) {}

  // For a load into `books`: each activity in status panel 2, shown at once;
  // each stored book in the row of its own record index, unless a filter
  // picked meanwhile owns the rows.
  TLoadEvents LoadEvents(const TBookTable& books);

  // For work that changes no rows while it runs, a refresh: each activity in
  // status panel 2, shown at once.
  TLoadEvents ActivityEvents();

  // The load's normal end: the list's row count and "总数 %d" in status
  // panel 1; or, when a filter was picked while the load ran, that filter
  // again over the whole table. A failed load leaves the list as it is.
  void LoadEnded(const TBookTable& books, const TStartupLoad& load);

  // A refreshed catalogue in place of the one shown: the filter picked last
  // run again over it, or else every book listed, the row count set and
  // "总数 %d" in status panel 1, as after the start-up load.
  void ShowReplaced(const TBookTable& books);

  // Lists the books that pass `selection` from row 1 on, each with its
  // record index, then sets the row count and "当前 %d" in status panel 1.
  // Returns the number listed.
  int ShowFiltered(const TBookTable& books, const TFilterSelection& selection);

  // Row n for record n: title, edition, and n in the index column.
  void ListBook(const TBookTable& books, int n);

 private:
  TCatalogueView& view_;
  // The filter that last wrote the rows, if one did since the load began.
  std::optional<TFilterSelection> picked_;
};
