/*
 * Holds the grid's texts by grid column and row, and shows them to the table view as a model one
 * row and one column smaller, so data() adds 1 to both parts of an index. Writes near the origin
 * go to a vector per row, the others to a map, and reads choose the store by the same test. Counts
 * and texts do not touch each other: a grid that shrinks keeps the hidden texts and shows them
 * again when it grows.
 */
#include "GridCells.h"

#include <algorithm>

#include "QtGbk.h"

namespace string_grid_parts {

int Cells::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRowCount - 1; }

int Cells::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColCount - 1; }

QVariant Cells::data(const QModelIndex& index, int role) const {
  // Painting reads the store directly; this serves accessibility and
  // anyone who inspects the model.
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return FromGbk(Text(index.column() + 1, index.row() + 1));
}

Qt::ItemFlags Cells::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void Cells::SetGridRows(int rows) {
  if (rows > FRowCount) {
    // From 5 grid rows to 8 the model goes from 4 rows to 7, so rows 4 to 6 are new. Qt needs the
    // count to change between begin and end.
    beginInsertRows(QModelIndex(), FRowCount - 1, rows - 2);
    FRowCount = rows;
    endInsertRows();
  } else if (rows < FRowCount) {
    beginRemoveRows(QModelIndex(), rows - 1, FRowCount - 2);
    FRowCount = rows;
    endRemoveRows();
  }
}

void Cells::SetGridColumns(int columns) {
  if (columns > FColCount) {
    beginInsertColumns(QModelIndex(), FColCount - 1, columns - 2);
    FColCount = columns;
    endInsertColumns();
  } else if (columns < FColCount) {
    beginRemoveColumns(QModelIndex(), columns - 1, FColCount - 2);
    FColCount = columns;
    endRemoveColumns();
  }
}

// The reference points into the store, so a later SetText may change or invalidate it.
const std::string& Cells::Text(int column, int row) const {
  static const std::string empty;
  if (column < 0 || row < 0) return empty;
  if (IsDense(column, row)) {
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (r < FDense.size() && c < FDense[r].size()) return FDense[r][c];
    return empty;
  }
  const auto it = FFar.find({column, row});
  return it == FFar.end() ? empty : it->second;
}

// Sends no dataChanged, so the view does not learn of the write from here.
void Cells::SetText(int column, int row, std::string_view text) {
  if (column < 0 || row < 0) return;
  if (IsDense(column, row)) {
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (r >= FDense.size()) {
      // A cell without storage already reads as empty.
      if (text.empty()) return;
      FDense.resize(r + 1);
    }
    auto& cells = FDense[r];
    if (c >= cells.size()) {
      if (text.empty()) return;
      // Rows are filled column by column; room for the usual four at
      // once saves a reallocation per column.
      cells.reserve(std::max<std::size_t>(c + 1, kTypicalColumns));
      cells.resize(c + 1);
    }
    cells[c].assign(text);
  } else if (text.empty()) {
    FFar.erase({column, row});
  } else {
    FFar[{column, row}] = std::string(text);
  }
}

}  // namespace string_grid_parts
