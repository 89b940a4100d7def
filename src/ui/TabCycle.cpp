/*
 * Finds the focused control in the caller's list, then walks the list circularly for another to
 * focus.
 */
#include "TabCycle.h"

#include <QApplication>
#include <algorithm>

bool MoveFocusRound(std::span<QWidget* const> cycle, bool next) {
  const QWidget* focused = QApplication::focusWidget();
  const auto at = std::find_if(cycle.begin(), cycle.end(), [focused](const QWidget* control) {
    return control && focused && (control == focused || control->isAncestorOf(focused));
  });
  if (at == cycle.end()) return false;
  const auto n = static_cast<std::ptrdiff_t>(cycle.size());
  const std::ptrdiff_t from = at - cycle.begin();
  for (std::ptrdiff_t step = 1; step < n; ++step) {
    // Going back adds n - step, which keeps the index from turning negative: from 0 of 9, step 1
    // gives 8.
    QWidget* control = cycle[static_cast<std::size_t>((from + (next ? step : n - step)) % n)];
    if (control && control->isVisible() && control->isEnabled()) {
      control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      break;
    }
  }
  // Also true when no other control qualified and the focus stayed put.
  return true;
}
