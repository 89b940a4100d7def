#pragma once
// A book list and status bar in memory, recording what the catalogue code
// writes, for tests that need no window.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CatalogueView.h"

class RecordingView : public TCatalogueView {
 public:
  void SetCell(int column, int row, std::string_view text) override { cells[{column, row}] = std::string(text); }
  void SetRowCount(int rows) override { rowCount = rows; }
  void SetStatusText(int panel, std::string_view text) override {
    panels[panel] = std::string(text);
    panelHistory[panel].push_back(std::string(text));
  }
  void RepaintStatus() override { ++repaints; }

  std::string Cell(int column, int row) const {
    auto it = cells.find({column, row});
    return it == cells.end() ? std::string() : it->second;
  }

  std::map<std::pair<int, int>, std::string> cells;
  std::map<int, std::string> panels;
  std::map<int, std::vector<std::string>> panelHistory;
  int rowCount = -1;
  int repaints = 0;
};
