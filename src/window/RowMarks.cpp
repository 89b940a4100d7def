/*
 * Turns rows into records to answer what the grid paints and what the list's menu shows. Ticks go
 * by book id but folder marks by record number, so a replaced table needs another Refresh before
 * its marks fit. Each change ends in a repaint, because the grid asks for these answers while it
 * paints.
 */
#include "RowMarks.h"

#include <algorithm>

#include "WindowTexts.h"
#include "catalogue/BookNames.h"
#include "download/BooksPresent.h"

namespace {

// The title of a book already in the books folder: a green the grid draws
// on either band as readably as its black.
constexpr TRgb kInFolderColor{0, 128, 0};

}  // namespace

void TRowMarks::Toggle(int row) {
  const auto record = s_.RecordOfRow(row);
  if (!record) return;
  s_.Ticks.Toggle((*s_.Books)[*record].Id.View());
  s_.View.RepaintList();
}

void TRowMarks::TickAllListed() {
  for (const int record : s_.Rows.ListedRecords(*s_.Books)) s_.Ticks.Tick((*s_.Books)[record].Id.View());
  s_.View.RepaintList();
}

void TRowMarks::Clear() {
  s_.Ticks.Clear();
  s_.View.RepaintList();
}

void TRowMarks::Refresh() {
  const TBookNames names(*s_.Books);
  // One slot more than there are books, so that a record number equal to BookCount still has its
  // own.
  s_.InFolder.assign(static_cast<std::size_t>(s_.Books->BookCount) + 1, false);
  for (const int record : download::BooksInFolder(names, s_.Settings.Places.BooksFolder))
    s_.InFolder[static_cast<std::size_t>(record)] = true;
  s_.View.RepaintList();
}

bool TRowMarks::RowTicked(int row) const {
  const auto record = s_.RecordOfRow(row);
  return record && s_.Ticks.IsTicked((*s_.Books)[*record].Id.View());
}

std::optional<TRgb> TRowMarks::RowTextColor(int row) const {
  const auto record = s_.RecordOfRow(row);
  if (record && InFolder(*record)) return kInFolderColor;
  return std::nullopt;
}

// A record outside the marks is simply unmarked, as when no look at the folder has filled them
// yet.
bool TRowMarks::InFolder(int record) const {
  return record >= 0 && static_cast<std::size_t>(record) < s_.InFolder.size() &&
         s_.InFolder[static_cast<std::size_t>(record)];
}

TBookMenu TRowMarks::MenuFor(std::optional<int> pressedRow) const {
  TBookMenu menu;
  menu.Row = pressedRow && *pressedRow > 0 ? *pressedRow : s_.View.CurrentRow();
  menu.HasBook = s_.RecordOfRow(menu.Row).has_value();
  menu.HasTicks = s_.Ticks.Count() > 0;
  // With 5 books ticked and 3 of them listed, the menu's line counts 5 and says 2 are not in the
  // list.
  const std::size_t shown = s_.Ticks.CountAmong(*s_.Books, s_.Rows.ListedRecords(*s_.Books));
  menu.TickedCount = window_texts::TickedCountText(s_.Ticks.Count(), s_.Ticks.Count() - shown);
  return menu;
}
