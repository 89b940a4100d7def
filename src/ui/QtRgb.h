#pragma once
// The grid's look is decided in plain values (grid/GridCellLook.h); Qt paints
// in its own.

#include <QColor>
#include <QRect>

#include "grid/GridCellLook.h"

inline QColor ToQColor(TRgb rgb) { return QColor(rgb.R, rgb.G, rgb.B); }
inline TRgb ToRgb(const QColor& color) {
  return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
          static_cast<std::uint8_t>(color.blue())};
}
inline QRect ToQRect(const TCellRect& rect) { return QRect(rect.Left, rect.Top, rect.Width, rect.Height); }
inline TCellRect ToCellRect(const QRect& rect) { return {rect.left(), rect.top(), rect.width(), rect.height()}; }
