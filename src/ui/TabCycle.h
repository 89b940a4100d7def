#pragma once
// Tab and Shift+Tab round a window's controls in an order of its own,
// whatever the order Qt's chain of its children has: a control whose focus
// widget is made later (the browser's) would otherwise land anywhere in it.

#include <QWidget>
#include <span>

// Moves the focus from the control of `cycle` that holds it (itself or a
// child) to the next one that is shown and enabled, or the one before;
// false, and nothing moved, when no control of the cycle holds the focus.
// A control may be null while it is not made yet.
bool MoveFocusRound(std::span<QWidget* const> cycle, bool next);
