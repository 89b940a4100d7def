#pragma once
// How tall a row of text (a drop-down list's item, a label) must be for its
// glyphs to draw whole and apart, from the ink the font's glyphs leave, not
// from the face's line height: a CJK face's Han characters fill their whole
// em square, so rows as high as the character height make neighbouring
// items touch, and a face whose ascent reaches above its Han characters
// places them low enough to be cut.

struct TTextRow {
  int Height = 0;    // the row's pixels
  int Baseline = 0;  // from the row's top
};

// A row at least `designHeight` high in which ink reaching `inkAbove`
// pixels above the baseline and `inkBelow` below it draws whole, with at
// least `gap` blank pixel rows besides, which together with the ink stand
// centred in the row.
TTextRow FitTextRow(int designHeight, int inkAbove, int inkBelow, int gap);
