#pragma once
// Where a font's glyph box lies: the em square its Han characters fill. Text
// in the window is placed by this box rather than by the font's ascent,
// because a fallback face's ascent reaches well above its Han characters
// (Noto CJK at 12 pixels: an ascent of 14 over a 12-pixel box), and text
// placed by the ascent sits low in its cell.

#include <QFont>

struct TGlyphBox {
  int Ascent = 0;  // from the box's top down to the baseline
  int Height = 0;
};

// The box of the face that draws the font's Han characters.
TGlyphBox HanGlyphBox(const QFont& font);
