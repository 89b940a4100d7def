#include "TextRows.h"

#include <algorithm>

TTextRow FitTextRow(int designHeight, int inkAbove, int inkBelow, int gap) {
  const int ink = std::max(0, inkAbove + inkBelow);
  TTextRow row;
  row.Height = std::max(designHeight, ink + std::max(0, gap));
  // The blank rows around the ink, the odd one below.
  row.Baseline = (row.Height - ink) / 2 + inkAbove;
  return row;
}
