/*
 * Keeps cells near the origin in vectors and the others in a map; reading and writing choose by
 * the same test, so a cell has one place only.
 */
#include "CellStore.h"

#include <algorithm>

// The reference points into the store or at a shared empty string; a later SetText may change or
// invalidate it.
const std::string& TCellStore::Text(int column, int row) const {
  static const std::string empty;
  if (column < 0 || row < 0) return empty;
  if (IsDense(column, row)) {
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (r < dense_.size() && c < dense_[r].size()) return dense_[r][c];
    return empty;
  }
  const auto it = far_.find({column, row});
  return it == far_.end() ? empty : it->second;
}

void TCellStore::SetText(int column, int row, std::string_view text) {
  if (column < 0 || row < 0) return;
  if (!IsDense(column, row)) {
    // A missing entry already reads as empty, so clearing a cell drops it.
    if (text.empty())
      far_.erase({column, row});
    else
      far_[{column, row}] = std::string(text);
    return;
  }
  const auto r = static_cast<std::size_t>(row);
  const auto c = static_cast<std::size_t>(column);
  if (r >= dense_.size()) {
    // Clearing a cell beyond the stored rows grows nothing.
    if (text.empty()) return;
    dense_.resize(r + 1);
  }
  auto& cells = dense_[r];
  if (c >= cells.size()) {
    if (text.empty()) return;
    // Rows are filled column by column; room for the usual four at once
    // saves a reallocation per column.
    cells.reserve(std::max<std::size_t>(c + 1, kTypicalColumns));
    cells.resize(c + 1);
  }
  cells[c].assign(text);
}
