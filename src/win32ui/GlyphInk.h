#pragma once
// Where a font's glyphs leave ink: drawn into a bitmap and looked at, row
// by row, since a face's line height says nothing of how far its Han
// characters reach (Noto CJK at 12 pixels fills its whole em square and
// the row below it).

#include <windows.h>

#include <span>
#include <string>

struct TGlyphInk {
  int Above = 0;  // rows with ink above the baseline
  int Below = 0;  // rows with ink on and below it
};

// The union of the ink of `texts` in `font`.
TGlyphInk InkOf(HFONT font, std::span<const std::wstring> texts);
