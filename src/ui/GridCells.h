#pragma once
// The store of the grid's cell texts, serving as the table's model.

#include <QAbstractTableModel>
#include <string>
#include <string_view>

#include "grid/CellStore.h"

namespace string_grid_parts {

// The view's rows and columns are the data rows and columns only (grid row
// r is model row r - 1, likewise columns): the header row and column 0 are
// drawn by the headers, so they never scroll. Texts are kept apart from the
// counts; a count change only tells the view.
class Cells final : public QAbstractTableModel {
 public:
  explicit Cells(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Counts of the grid, row 0 and column 0 included.
  int GridRows() const { return FRowCount; }
  int GridColumns() const { return FColCount; }
  void SetGridRows(int rows);
  void SetGridColumns(int columns);

  // GBK. "" for a cell never written or a negative column or row.
  const std::string& Text(int column, int row) const { return FTexts.Text(column, row); }
  void SetText(int column, int row, std::string_view text) { FTexts.SetText(column, row, text); }

 private:
  static constexpr int kNewGridCount = 5;  // rows and columns alike

  int FRowCount = kNewGridCount;
  int FColCount = kNewGridCount;
  TCellStore FTexts;
};

}  // namespace string_grid_parts
