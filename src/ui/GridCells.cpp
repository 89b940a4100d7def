/*
 * Serves the GBK texts to Qt as a table one row and one column smaller than the grid. The setters
 * change the counts between Qt's begin and end calls and never touch the stored texts.
 */
#include "GridCells.h"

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
    // The range is inclusive and in model rows: going from 5 to 8 grid rows adds model rows 4 to
    // 6.
    beginInsertRows(QModelIndex(), FRowCount - 1, rows - 2);
    FRowCount = rows;
    endInsertRows();
  } else if (rows < FRowCount) {
    // Going from 8 back to 5 removes model rows 4 to 6.
    beginRemoveRows(QModelIndex(), rows - 1, FRowCount - 2);
    FRowCount = rows;
    endRemoveRows();
  }
}

// Same arithmetic as for the rows.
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

}  // namespace string_grid_parts
