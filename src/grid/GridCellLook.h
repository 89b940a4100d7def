#pragma once
// What one cell of the book grid looks like: its text, colours, font weight,
// where the text sits and whether it has a check box. Decided from plain
// values, apart from any painting and any toolkit, so that the rules can be
// checked one by one without pixels and every window's grid paints by the
// same rules: the grid measures, asks this, and paints the answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/CodePage.h"

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

struct TRgb {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

inline constexpr TRgb RgbRed{255, 0, 0};
inline constexpr TRgb RgbBlue{0, 0, 255};
inline constexpr TRgb RgbWhite{255, 255, 255};

// In the grid's pixels; Right and Bottom are the first pixels outside.
struct TCellRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool operator==(const TCellRect&) const = default;
};

// Font colours by column and by key text. A column number of 0 or less
// switches its rule off, so the defaults colour nothing.
struct TKeyColor {
  std::string Key = gbk::Literal("赢");  // GBK
  int KeyCol = 0;
  TRgb KeyTextColor = RgbRed;
  int Col1 = 0;
  TRgb TextColor1 = RgbBlue;
  int Col2 = 0;
  TRgb TextColor2 = RgbRed;
};

// How the paint code describes the cell it hands to DrawCell.
struct TGridDrawState {
  bool Selected = false;
  bool Focused = false;
  bool Fixed = false;
};

// The grid's settings that bear on a cell's look, as the grid holds them.
struct TCellLookSettings {
  bool CheckBoxes = false;
  bool RowNumbers = false;
  bool ColorCodes = false;
  int ColorCodeRows = 3;
  TKeyColor KeyColor{};
  TAlignment Alignment = taCenter;
};

// The same settings under the names a grid's owner writes them by; both
// grids hold them. Writing one does not repaint.
struct TGridLookFields {
  bool FCheckBoxes = false;
  bool FRowNumbers = false;
  bool FColorCodes = false;
  int FColorCodeRows = 3;
  TKeyColor FKeyColor;
  TAlignment FAlignment = taCenter;

  TCellLookSettings LookSettings() const;
};

// The palette colours a cell is painted in unless a rule picks another.
struct TCellPalette {
  TRgb WindowText;
  TRgb Base;
  TRgb Highlight;
  TRgb HighlightedText;
};

// Filled in two steps: the cell and the settings first, which tell what to
// measure (CellText) and whether to ask the owner (AsksChecked); then what
// was measured and answered.
struct TCellLookInput {
  TCellLookSettings Settings;
  int Column = 0;
  int Row = 0;
  std::string_view Text;  // the stored text, GBK
  // Excludes the grid lines; column 0 always starts at x = 0.
  TCellRect Rect;
  TGridDrawState State;
  bool CheckedQuestionSet = false;  // the owner answers whether a row is checked
  // The owner answers a data row's text colour (a mark of its own, such as
  // books already downloaded), asked like the check box.
  bool RowColorQuestionSet = false;

  // Measured for CellText's text in the grid's regular font, even where the
  // text is drawn bold: bold text is placed by its plain width.
  int TextWidth = 0;
  // From the top of the font's glyph box (GlyphBox.h) down to its baseline.
  int GlyphAscent = 0;
  // The screen's density: the text's place below the cell's top and the
  // check box scale with it, as the rest of the window does.
  int Dpi = 96;
  TCellPalette Colors;
  bool Checked = false;  // the owner's answer, asked only when AsksChecked
  // The owner's answer, asked only when AsksRowColor: none keeps the
  // grid's own colour.
  std::optional<TRgb> RowTextColor;
};

struct TCellLook {
  TRgb Fill;  // the whole cell
  TRgb TextColor;
  bool Bold = false;
  // The start of the text's baseline.
  int TextX = 0;
  int Baseline = 0;
  bool CheckBox = false;
  bool Checked = false;
  TCellRect CheckBoxRect;  // valid only with CheckBox
};

// The text the cell shows, GBK: its row number or the stored text.
std::string CellText(const TCellLookInput& cell);

// Whether the cell's look depends on the owner's checked answer. Only these
// cells ask, so the owner is never asked about a row it has no box for.
bool AsksChecked(const TCellLookInput& cell);

// Whether the cell's text colour depends on the owner's row colour: the
// data columns of a data row, unless the row is selected (highlight colours)
// or the cell is a colour code. A column's own font colour rule wins over
// the row's colour.
bool AsksRowColor(const TCellLookInput& cell);

TCellLook DecideCellLook(const TCellLookInput& cell);
