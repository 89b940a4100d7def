#pragma once
// How far the ink of a font's glyphs reaches above and below the baseline,
// found by drawing the texts and looking for the pixel rows that hold ink:
// pixels at least a sixteenth of the way from the paper to the text's
// colour (the smoothing's fainter fringe reads as paper).
// A CJK face's metrics say where its em square lies, not where its strokes
// end: at 12 pixels a Han character's strokes fill every row of its square,
// and a face's line height is taller than the ink. Only the ink tells how
// close two rows of text may stand.

#include <QFont>
#include <QStringList>

struct TInkReach {
  int Above = 0;  // rows from the baseline up, the row above the baseline first
  int Below = 0;  // rows from the baseline's own row down
};

// The ink of `texts` drawn in `font` at `devicePixelRatio`, in the font's
// own (logical) pixels, rounded outward so that ink placed by these figures
// stays inside them on the screen whatever its fraction of a pixel.
TInkReach InkReach(const QFont& font, const QStringList& texts, qreal devicePixelRatio);
