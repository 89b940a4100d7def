#include "GridCellLook.h"

#include <array>
#include <cstddef>

#include "ColumnZero.h"
#include "text/GbkText.h"
#include "text/TextToInt.h"

namespace {

// How far below the cell's top its text's glyph box starts.
constexpr int kTextTop = 5;
// The box: 15 by 16 pixels, centred on the cell's middle less a pixel.
constexpr int kBoxWidth = 15;
constexpr int kBoxHeight = 16;
constexpr int kBoxRise = 14;

constexpr TRgb kFixedColumnColor{220, 220, 220};
constexpr TRgb kOddRowColor{209, 238, 238};

struct TCodeColor {
  TRgb Background;
  bool WindowText;  // otherwise white
};

// Colour codes 1 to 10, index 0 unused so that the code indexes directly.
const std::array<TCodeColor, 11> kCodeColors = {{
    {TRgb{}, false},
    {TRgb{255, 255, 0}, true},
    {TRgb{0, 137, 255}, false},
    {TRgb{77, 77, 77}, false},
    {TRgb{255, 115, 0}, false},
    {TRgb{129, 255, 255}, true},
    {TRgb{82, 0, 255}, false},
    {TRgb{184, 184, 184}, false},
    {TRgb{255, 0, 0}, false},
    {TRgb{118, 0, 0}, false},
    {TRgb{40, 194, 0}, false},
}};

// The code the cell is coloured by, or 0 when it is not.
int ColorCode(const TCellLookInput& cell) {
  const TCellLookSettings& settings = cell.Settings;
  if (!settings.ColorCodes || cell.Column < 1 || cell.Column > 10) return 0;
  if (cell.Row < 1 || cell.Row > settings.ColorCodeRows) return 0;
  const int code = TextToInt(cell.Text, 0);
  return code >= 1 && code <= 10 ? code : 0;
}

// The first rule that holds wins. Rules by column never reach column 0,
// because a column number of 0 switches its rule off.
TRgb FontColor(const TCellLookInput& cell) {
  const TKeyColor& keys = cell.Settings.KeyColor;
  if (cell.Row == 0) return cell.Colors.WindowText;
  if (keys.Col2 > 0 && cell.Column == keys.Col2) return keys.TextColor2;
  if (keys.Col1 > 0 && cell.Column == keys.Col1) return keys.TextColor1;
  if (keys.KeyCol > 0 && cell.Column == keys.KeyCol && gbk::Contains(cell.Text, keys.Key)) return keys.KeyTextColor;
  if (AsksRowColor(cell) && cell.RowTextColor) return *cell.RowTextColor;
  return cell.Colors.WindowText;
}

}  // namespace

std::string CellText(const TCellLookInput& cell) {
  if (cell.Settings.RowNumbers && cell.Column == 0 && cell.Row > 0) return std::to_string(cell.Row);
  return std::string(cell.Text);
}

bool AsksChecked(const TCellLookInput& cell) {
  return cell.Settings.CheckBoxes && cell.CheckedQuestionSet && cell.Column == 0 && cell.Row > 0 &&
         !cell.State.Selected;
}

bool AsksRowColor(const TCellLookInput& cell) {
  return cell.RowColorQuestionSet && cell.Column > 0 && cell.Row > 0 && !cell.State.Selected && ColorCode(cell) == 0;
}

TCellLook DecideCellLook(const TCellLookInput& cell) {
  // The placement arithmetic works on half-open sides: right and bottom are
  // the first pixels outside the cell.
  const int left = cell.Rect.Left;
  const int top = cell.Rect.Top;
  const int right = cell.Rect.Right();
  const int bottom = cell.Rect.Bottom();
  const int centred = (left + right - cell.TextWidth) / 2;

  TCellLook look;
  look.Baseline = top + AtDensity(kTextTop, cell.Dpi) + cell.GlyphAscent;
  if (cell.Column == 0 || cell.Settings.Alignment == taCenter)
    look.TextX = centred;
  else if (cell.Settings.Alignment == taLeftJustify)
    look.TextX = left + 2;
  else
    look.TextX = right - cell.TextWidth - 2;

  if (cell.State.Selected) {
    look.Fill = cell.Colors.Highlight;
    look.TextColor = cell.Colors.HighlightedText;
    return look;
  }

  if (const int code = ColorCode(cell)) {
    const TCodeColor& colors = kCodeColors[static_cast<std::size_t>(code)];
    look.Fill = colors.Background;
    look.TextColor = colors.WindowText ? cell.Colors.WindowText : RgbWhite;
    look.Bold = true;
    // Centred by the regular width, so the bold text sits where the plain
    // one would start, whatever the alignment.
    look.TextX = centred;
    return look;
  }

  // Rows alternate from the header on: row 0 and every even row are on the
  // window colour.
  if (cell.Column == 0)
    look.Fill = kFixedColumnColor;
  else
    look.Fill = cell.Row % 2 == 1 ? kOddRowColor : cell.Colors.Base;
  look.TextColor = FontColor(cell);

  if (AsksChecked(cell)) {
    look.TextX = (left + AtDensity(CheckBoxRoom, cell.Dpi) + right - cell.TextWidth) / 2;
    look.CheckBox = true;
    look.Checked = cell.Checked;
    // Column 0 always starts at the grid's left edge, so does the box.
    look.CheckBoxRect = TCellRect{0, top + (bottom - top - AtDensity(kBoxRise, cell.Dpi)) / 2,
                                  AtDensity(kBoxWidth, cell.Dpi), AtDensity(kBoxHeight, cell.Dpi)};
  }
  return look;
}

TCellLookSettings TGridLookFields::LookSettings() const {
  return TCellLookSettings{.CheckBoxes = FCheckBoxes,
                           .RowNumbers = FRowNumbers,
                           .ColorCodes = FColorCodes,
                           .ColorCodeRows = FColorCodeRows,
                           .KeyColor = FKeyColor,
                           .Alignment = FAlignment};
}
