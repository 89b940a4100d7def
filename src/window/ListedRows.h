#pragma once
// The book list's rows as the catalogue code writes them: the cells and
// panels go on to the window, and the record each row shows, which column
// 3 holds as decimal text, is kept as a number, so no command reads a
// book's index back out of a cell.

#include <optional>
#include <vector>

#include "WindowView.h"
#include "catalogue/BookTable.h"
#include "catalogue/CatalogueView.h"

class TListedRows final : public TCatalogueView {
 public:
  explicit TListedRows(TWindowView& view) : view_(view) {}

  void SetCell(int column, int row, std::string_view text) override;
  void SetRowCount(int rows) override;
  void SetStatusText(int panel, std::string_view text) override;
  void RepaintStatus() override;

  // The record of the book row `row` shows: none for a row the list does
  // not show (the header, one beyond the row count), a row no listing wrote
  // a book into, or a record `books` lacks.
  std::optional<int> RecordOfRow(int row, const TBookTable& books) const;
  // The records of the rows shown, from row 1 down.
  std::vector<int> ListedRecords(const TBookTable& books) const;

 private:
  TWindowView& view_;
  std::vector<int> records_;  // by row; 0 where no book was written
};
