#include "CatalogueListing.h"

#include <string>

#include "text/CodePage.h"

TLoadEvents TCatalogueListing::ActivityEvents() {
  TLoadEvents events;
  events.Activity = [this](std::string_view activity) {
    view_.SetStatusText(2, activity);
    view_.RepaintStatus();
  };
  return events;
}

TLoadEvents TCatalogueListing::LoadEvents(const TBookTable& books) {
  // A pick before the load saw an empty table; the load lists its books as
  // usual.
  picked_.reset();
  TLoadEvents events = ActivityEvents();
  events.Stored = [this, &books](int n) {
    // The filter's rows hold other books than their own numbers: writing
    // book n into row n would put a book twice and hide another.
    if (!picked_) ListBook(books, n);
  };
  return events;
}

void TCatalogueListing::LoadEnded(const TBookTable& books, const TStartupLoad& load) {
  if (!load.Whole()) return;
  if (picked_) {
    ShowFiltered(books, *picked_);
    return;
  }
  view_.SetRowCount(load.Count + 1);
  view_.SetStatusText(1, gbk::Literal("总数 ") + std::to_string(load.Count));
}

void TCatalogueListing::ShowReplaced(const TBookTable& books) {
  if (picked_) {
    ShowFiltered(books, *picked_);
    return;
  }
  for (int n = 1; n <= books.BookCount; ++n) ListBook(books, n);
  view_.SetRowCount(books.BookCount + 1);
  view_.SetStatusText(1, gbk::Literal("总数 ") + std::to_string(books.BookCount));
}

int TCatalogueListing::ShowFiltered(const TBookTable& books, const TFilterSelection& selection) {
  picked_ = selection;
  const std::vector<int> passed = FilterBooks(books, selection);
  int row = 0;
  for (const int k : passed) {
    ++row;
    view_.SetCell(1, row, books[k].Title.View());
    view_.SetCell(2, row, books[k].Edition.View());
    view_.SetCell(IndexColumn, row, std::to_string(k));
  }
  view_.SetRowCount(row + 1);
  static const std::string shownLabel = gbk::Literal("当前 ");
  view_.SetStatusText(1, shownLabel + std::to_string(row));
  return row;
}

void TCatalogueListing::ListBook(const TBookTable& books, int n) {
  const TBookInfo& book = books[n];
  view_.SetCell(1, n, book.Title.View());
  view_.SetCell(2, n, book.Edition.View());
  view_.SetCell(IndexColumn, n, std::to_string(n));
}
