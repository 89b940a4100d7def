#pragma once
// The window's fonts at the screen's density, and the rows of text they
// need: the form's face for every control but the list and the status
// bar, the list's face, the status bar's; the filter lists' items and the
// labels as tall as their glyphs' ink needs (grid/TextRows.h).

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "GlyphInk.h"
#include "grid/TextRows.h"

class TWindowLook {
 public:
  TWindowLook() = default;
  TWindowLook(const TWindowLook&) = delete;
  TWindowLook& operator=(const TWindowLook&) = delete;
  ~TWindowLook();

  // Makes the fonts for `dpi`, measuring the ink of `itemTexts` (every
  // filter list's items) and of `labelTexts` in the form's face.
  void Make(int dpi, std::span<const std::string_view> itemTexts, std::span<const std::string_view> labelTexts);

  HFONT Form() const { return form_; }
  HFONT List() const { return list_; }
  HFONT Status() const { return status_; }
  const TGlyphInk& ItemInk() const { return itemInk_; }
  // A filter list's item: its height, with a blank row below its ink.
  const TTextRow& ItemRow() const { return itemRow_; }
  // A label's height: the label draws its text from its top, by the face's
  // ascent.
  const TTextRow& LabelRow() const { return labelRow_; }
  // The widest digit in the list's face, for its row numbers.
  int DigitAdvance() const { return digitAdvance_; }

 private:
  void Release();

  HFONT form_ = nullptr;
  HFONT list_ = nullptr;
  HFONT status_ = nullptr;
  TGlyphInk itemInk_;
  TTextRow itemRow_;
  TTextRow labelRow_;
  int digitAdvance_ = 0;
};
