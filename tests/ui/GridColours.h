#pragma once
// The book list's fixed colours, and the highlight the grid tests set so
// that a selected cell's pixels can be told from every other colour.

#include <QColor>

inline const QColor kGrey(220, 220, 220);
inline const QColor kOddBand(209, 238, 238);
inline const QColor kHighlight(200, 30, 30);
inline const QColor kHighlightText(255, 255, 0);
