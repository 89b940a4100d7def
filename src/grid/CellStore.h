#pragma once
// A string grid's cell texts: one GBK text per (column, row), kept for any
// column and row, also outside the grid's counts, which the store does not
// know. The catalogue code parks each row's book index in a column nobody
// sees and relies on rows behind the row count keeping their texts; every
// window's grid keeps its texts here.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TCellStore {
 public:
  // "" for a cell never written, or a negative column or row.
  const std::string& Text(int column, int row) const;
  // Writes to a negative column or row are ignored.
  void SetText(int column, int row, std::string_view text);

 private:
  // The list fills a few thousand rows of four columns; a vector per row
  // keeps those writes cheap. A stray write far out goes to a map instead of
  // growing the vectors to match.
  static bool IsDense(int column, int row) { return column < 64 && row < (1 << 20); }
  static constexpr std::size_t kTypicalColumns = 4;

  std::vector<std::vector<std::string>> dense_;  // [row][column]
  std::map<std::pair<int, int>, std::string> far_;
};
