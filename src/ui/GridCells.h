#pragma once
// The store of the grid's cell texts, serving as the table's model.

#include <QAbstractTableModel>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  const std::string& Text(int column, int row) const;
  void SetText(int column, int row, std::string_view text);

 private:
  // The list fills a few thousand rows of four columns; a vector per row
  // keeps those writes cheap. A stray write far out goes to a map instead of
  // growing the vectors to match.
  static bool IsDense(int column, int row) { return column < 64 && row < (1 << 16); }
  static constexpr std::size_t kTypicalColumns = 4;
  static constexpr int kNewGridCount = 5;  // rows and columns alike

  int FRowCount = kNewGridCount;
  int FColCount = kNewGridCount;
  std::vector<std::vector<std::string>> FDense;
  std::map<std::pair<int, int>, std::string> FFar;
};

}  // namespace string_grid_parts
