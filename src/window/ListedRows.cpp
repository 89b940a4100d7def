/*
 * Passes cells and panels on to the window while SetCell keeps the index column's numbers by row,
 * which RecordOfRow later checks against the row count and the table.
 */
#include "ListedRows.h"

#include <charconv>

#include "text/CodePage.h"

void TListedRows::SetCell(int column, int row, std::string_view text) {
  if (column == IndexColumn && row >= 0) {
    int record = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), record);
    // The whole text must be a number: "12" gives 12, while "12a", an empty cell or an overflow
    // gives 0, meaning no book.
    if (error != std::errc() || end != text.data() + text.size()) record = 0;
    if (records_.size() <= static_cast<std::size_t>(row)) records_.resize(static_cast<std::size_t>(row) + 1);
    records_[static_cast<std::size_t>(row)] = record;
  }
  view_.SetCell(column, row, text);
}

void TListedRows::SetRowCount(int rows) { view_.SetRowCount(rows); }

void TListedRows::SetStatusText(int panel, std::string_view text) { view_.SetPanelText(panel, gbk::ToUtf8(text)); }

void TListedRows::RepaintStatus() { view_.RepaintStatus(); }

std::optional<int> TListedRows::RecordOfRow(int row, const TBookTable& books) const {
  // Shrinking the list leaves old entries in records_; the row count hides them.
  if (row < 1 || row >= view_.RowCount() || static_cast<std::size_t>(row) >= records_.size()) return std::nullopt;
  const int record = records_[static_cast<std::size_t>(row)];
  if (record < 1 || record > books.BookCount) return std::nullopt;
  return record;
}

std::vector<int> TListedRows::ListedRecords(const TBookTable& books) const {
  std::vector<int> records;
  for (int row = 1; row < view_.RowCount(); ++row)
    if (const auto record = RecordOfRow(row, books)) records.push_back(*record);
  return records;
}
