// The grid's look rules, case by case, without painting anything.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grid/GridCellLook.h"
#include "support/Gbk.h"

namespace {

// The book list's fixed colours, and a palette of distinct colours so that a
// rule's pick shows which rule it was.
constexpr TRgb kGrey{220, 220, 220};
constexpr TRgb kOddBand{209, 238, 238};
constexpr TRgb kHighlight{200, 30, 30};
constexpr TRgb kHighlightText{255, 255, 0};
constexpr TRgb kWindowText{30, 30, 30};
constexpr TRgb kBase{250, 250, 240};
constexpr TRgb kWhite{255, 255, 255};
constexpr TRgb kKey{220, 0, 0};
constexpr TRgb kFirst{0, 0, 230};
constexpr TRgb kSecond{0, 150, 0};
constexpr TRgb kMarked{0, 128, 0};

// Every cell is 36 pixels high from y = 40, with a text 40 pixels wide in a
// glyph box whose baseline lies 20 below its top: the box starts 5 below the
// cell's top, so the baseline is always at 40 + 5 + 20. Column 0 spans x 0 to
// 59, every other column x 100 to 299.
constexpr TCellRect kColumnZeroCell{0, 40, 60, 36};
constexpr TCellRect kDataCell{100, 40, 200, 36};
constexpr int kTextWidth = 40;
constexpr int kAscent = 20;
constexpr int kBaseline = 65;
constexpr TCellRect kBox{0, 51, 15, 16};  // 40 + (36 - 14) / 2

// Where the text starts.
constexpr int kCentred = 180;     // (100 + 300 - 40) / 2
constexpr int kLeft = 102;        // 100 + 2
constexpr int kRight = 258;       // 300 - 40 - 2
constexpr int kZeroCentred = 10;  // (0 + 60 - 40) / 2
constexpr int kBesideBox = 18;    // (0 + 16 + 60 - 40) / 2: centred in the room right of the box

// Font colour rules in distinct colours, so that each shows which one won.
TKeyColor Keys(int keyCol, int col1, int col2, const char* key = "赢") {
  TKeyColor keys;
  keys.Key = G(key);
  keys.KeyCol = keyCol;
  keys.KeyTextColor = kKey;
  keys.Col1 = col1;
  keys.TextColor1 = kFirst;
  keys.Col2 = col2;
  keys.TextColor2 = kSecond;
  return keys;
}

struct TExpected {
  const char* Shown = nullptr;  // UTF-8; nullptr: the stored text
  TRgb Fill = kBase;
  TRgb TextColor = kWindowText;
  bool Bold = false;
  int TextX = kCentred;
  bool CheckBox = false;
  bool Checked = false;
  bool AsksRowColor = false;
};

struct TLookCase {
  std::string Name;
  TCellLookSettings Settings{};
  int Column = 1;
  int Row = 2;
  std::string Text = "书名";  // UTF-8
  bool Selected = false;
  bool QuestionSet = false;  // the owner answers whether a row is checked
  bool Checked = false;      // and says so for this row
  bool RowColorSet = false;  // the owner answers a row's text colour
  std::optional<TRgb> RowColor = std::nullopt;
  TExpected Expect{};
};

void PrintTo(const TLookCase& c, std::ostream* out) { *out << c.Name; }

// For failure messages: gtest prints a colour as raw bytes.
std::string Named(TRgb color) {
  return std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B);
}

// Each code in the column of its number, spread over the code rows.
TLookCase Code(int code, TRgb fill, TRgb text) {
  return {.Name = "Code" + std::to_string(code),
          .Settings = {.ColorCodes = true},
          .Column = code,
          .Row = code % 3 + 1,
          .Text = std::to_string(code),
          .Expect = {.Fill = fill, .TextColor = text, .Bold = true}};
}

const std::vector<TLookCase> kCases = {
    // Row numbers stand in for column 0's text in the data rows.
    {.Name = "RowNumberInColumnZero",
     .Settings = {.RowNumbers = true},
     .Column = 0,
     .Row = 7,
     .Text = "xyz",
     .Expect = {.Shown = "7", .Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "RowNumbersLeaveTheHeaderRow",
     .Settings = {.RowNumbers = true},
     .Column = 0,
     .Row = 0,
     .Text = "序号",
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "RowNumbersLeaveOtherColumns", .Settings = {.RowNumbers = true}, .Row = 7, .Expect = {.Fill = kOddBand}},
    {.Name = "StoredTextWithoutRowNumbers",
     .Column = 0,
     .Row = 7,
     .Text = "xyz",
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},

    // Column 0 is grey in every row; the others band from the header on.
    {.Name = "ColumnZeroGreyInTheHeaderRow", .Column = 0, .Row = 0, .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "ColumnZeroGreyInAnOddRow", .Column = 0, .Row = 3, .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "HeaderRowOnTheBase", .Row = 0},
    {.Name = "OddRowOnTheBand", .Column = 2, .Row = 1, .Expect = {.Fill = kOddBand}},
    {.Name = "EvenRowOnTheBase", .Column = 2, .Row = 2},
    {.Name = "HeaderRowKeepsTheWindowText",
     .Settings = {.KeyColor = Keys(2, 2, 2)},
     .Column = 2,
     .Row = 0,
     .Text = "双赢"},

    // Colour codes: bold, on the code's colour, in window text for 1 and 5.
    Code(1, TRgb{255, 255, 0}, kWindowText),
    Code(2, TRgb{0, 137, 255}, kWhite),
    Code(3, TRgb{77, 77, 77}, kWhite),
    Code(4, TRgb{255, 115, 0}, kWhite),
    Code(5, TRgb{129, 255, 255}, kWindowText),
    Code(6, TRgb{82, 0, 255}, kWhite),
    Code(7, TRgb{184, 184, 184}, kWhite),
    Code(8, TRgb{255, 0, 0}, kWhite),
    Code(9, TRgb{118, 0, 0}, kWhite),
    Code(10, TRgb{40, 194, 0}, kWhite),
    {.Name = "CodeReadLikeEveryNumber",
     .Settings = {.ColorCodes = true},
     .Row = 1,
     .Text = " 1",
     .Expect = {.Fill = TRgb{255, 255, 0}, .Bold = true}},
    {.Name = "HexadecimalCode",
     .Settings = {.ColorCodes = true},
     .Row = 1,
     .Text = "$A",
     .Expect = {.Fill = TRgb{40, 194, 0}, .TextColor = kWhite, .Bold = true}},
    {.Name = "CodeInTheRowsSetting",
     .Settings = {.ColorCodes = true, .ColorCodeRows = 4},
     .Row = 4,
     .Text = "5",
     .Expect = {.Fill = TRgb{129, 255, 255}, .Bold = true}},
    {.Name = "CodeBelowTheCodeRows", .Settings = {.ColorCodes = true}, .Row = 4, .Text = "5"},
    {.Name = "CodeInTheHeaderRow", .Settings = {.ColorCodes = true}, .Row = 0, .Text = "5"},
    {.Name = "CodeWithoutTheSetting", .Row = 3, .Text = "5", .Expect = {.Fill = kOddBand}},
    {.Name = "CodeZero", .Settings = {.ColorCodes = true}, .Row = 1, .Text = "0", .Expect = {.Fill = kOddBand}},
    {.Name = "CodeEleven", .Settings = {.ColorCodes = true}, .Row = 1, .Text = "11", .Expect = {.Fill = kOddBand}},
    {.Name = "CodeNotANumber", .Settings = {.ColorCodes = true}, .Row = 1, .Text = "A", .Expect = {.Fill = kOddBand}},
    {.Name = "CodeBeyondColumnTen",
     .Settings = {.ColorCodes = true},
     .Column = 11,
     .Row = 1,
     .Text = "2",
     .Expect = {.Fill = kOddBand}},
    {.Name = "NoCodeInColumnZero",
     .Settings = {.ColorCodes = true},
     .Column = 0,
     .Row = 1,
     .Text = "2",
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "CodeCentredWhateverTheAlignment",
     .Settings = {.ColorCodes = true, .Alignment = taLeftJustify},
     .Row = 1,
     .Text = "2",
     .Expect = {.Fill = TRgb{0, 137, 255}, .TextColor = kWhite, .Bold = true}},
    {.Name = "CodeBeatsTheColumnColour",
     .Settings = {.ColorCodes = true, .KeyColor = Keys(0, 1, 0)},
     .Row = 1,
     .Text = "2",
     .Expect = {.Fill = TRgb{0, 137, 255}, .TextColor = kWhite, .Bold = true}},

    // Font colours: column 2's, then column 1's, then the key text's.
    {.Name = "Col2BeatsCol1",
     .Settings = {.KeyColor = Keys(2, 2, 2)},
     .Column = 2,
     .Text = "双赢",
     .Expect = {.TextColor = kSecond}},
    {.Name = "Col1BeatsTheKey",
     .Settings = {.KeyColor = Keys(2, 2, 0)},
     .Column = 2,
     .Text = "双赢",
     .Expect = {.TextColor = kFirst}},
    {.Name = "Col1InItsColumnOnly", .Settings = {.KeyColor = Keys(0, 1, 0)}, .Column = 2},
    {.Name = "KeyFound",
     .Settings = {.KeyColor = Keys(2, 0, 0)},
     .Column = 2,
     .Text = "双赢",
     .Expect = {.TextColor = kKey}},
    {.Name = "KeyAbsent", .Settings = {.KeyColor = Keys(2, 0, 0)}, .Column = 2, .Text = "平局"},
    {.Name = "EmptyKeyNeverFound", .Settings = {.KeyColor = Keys(2, 0, 0, "")}, .Column = 2, .Text = "平局"},
    {.Name = "KeyInAnotherColumn", .Settings = {.KeyColor = Keys(1, 0, 0)}, .Column = 2, .Text = "双赢"},
    {.Name = "ColumnZeroSwitchesTheRulesOff",
     .Settings = {.KeyColor = Keys(0, 0, 0)},
     .Column = 0,
     .Row = 1,
     .Text = "赢",
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},

    // Selected cells take the highlight over every other rule.
    {.Name = "Selected", .Row = 1, .Selected = true, .Expect = {.Fill = kHighlight, .TextColor = kHighlightText}},
    {.Name = "SelectedBeatsTheCode",
     .Settings = {.ColorCodes = true},
     .Row = 1,
     .Text = "2",
     .Selected = true,
     .Expect = {.Fill = kHighlight, .TextColor = kHighlightText}},
    {.Name = "SelectedBeatsTheColumnColour",
     .Settings = {.KeyColor = Keys(2, 2, 2)},
     .Column = 2,
     .Selected = true,
     .Expect = {.Fill = kHighlight, .TextColor = kHighlightText}},
    {.Name = "SelectedKeepsTheAlignment",
     .Settings = {.Alignment = taRightJustify},
     .Selected = true,
     .Expect = {.Fill = kHighlight, .TextColor = kHighlightText, .TextX = kRight}},
    {.Name = "SelectedColumnZeroHasNoBox",
     .Settings = {.CheckBoxes = true},
     .Column = 0,
     .Row = 1,
     .Selected = true,
     .QuestionSet = true,
     .Checked = true,
     .Expect = {.Fill = kHighlight, .TextColor = kHighlightText, .TextX = kZeroCentred}},

    // Check boxes: column 0 of the data rows, with the setting and the question.
    {.Name = "TickedBox",
     .Settings = {.CheckBoxes = true, .RowNumbers = true},
     .Column = 0,
     .Row = 1,
     .QuestionSet = true,
     .Checked = true,
     .Expect = {.Shown = "1", .Fill = kGrey, .TextX = kBesideBox, .CheckBox = true, .Checked = true}},
    {.Name = "UntickedBox",
     .Settings = {.CheckBoxes = true, .RowNumbers = true},
     .Column = 0,
     .Row = 2,
     .QuestionSet = true,
     .Expect = {.Shown = "2", .Fill = kGrey, .TextX = kBesideBox, .CheckBox = true}},
    {.Name = "NoBoxInTheHeaderRow",
     .Settings = {.CheckBoxes = true},
     .Column = 0,
     .Row = 0,
     .QuestionSet = true,
     .Checked = true,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "NoBoxInDataColumns",
     .Settings = {.CheckBoxes = true},
     .Row = 1,
     .QuestionSet = true,
     .Checked = true,
     .Expect = {.Fill = kOddBand}},
    {.Name = "NoBoxWithoutTheSetting",
     .Column = 0,
     .Row = 1,
     .QuestionSet = true,
     .Checked = true,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "NoBoxWithoutTheQuestion",
     .Settings = {.CheckBoxes = true},
     .Column = 0,
     .Row = 1,
     .Checked = true,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},

    // The owner's row colour: the text of a data row's data columns, below
    // the columns' own rules, never in the selected row, column 0, the
    // header or a colour code.
    {.Name = "RowColorOfTheOwner",
     .Row = 3,
     .RowColorSet = true,
     .RowColor = kMarked,
     .Expect = {.Fill = kOddBand, .TextColor = kMarked, .AsksRowColor = true}},
    {.Name = "RowWithoutAColor", .Row = 3, .RowColorSet = true, .Expect = {.Fill = kOddBand, .AsksRowColor = true}},
    {.Name = "RowColorUnasked", .Row = 3, .RowColor = kMarked, .Expect = {.Fill = kOddBand}},
    {.Name = "RowColorBelowAColumnsColor",
     .Settings = {.KeyColor = Keys(0, 1, 0)},
     .Row = 3,
     .RowColorSet = true,
     .RowColor = kMarked,
     .Expect = {.Fill = kOddBand, .TextColor = kFirst, .AsksRowColor = true}},
    {.Name = "RowColorNotInTheSelectedRow",
     .Row = 3,
     .Selected = true,
     .RowColorSet = true,
     .RowColor = kMarked,
     .Expect = {.Fill = kHighlight, .TextColor = kHighlightText}},
    {.Name = "RowColorNotInColumnZero",
     .Column = 0,
     .Row = 3,
     .RowColorSet = true,
     .RowColor = kMarked,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "RowColorNotInTheHeader", .Row = 0, .RowColorSet = true, .RowColor = kMarked, .Expect = {.Fill = kBase}},
    {.Name = "RowColorNotOnAColorCode",
     .Settings = {.ColorCodes = true},
     .Column = 2,
     .Row = 1,
     .Text = "5",
     .RowColorSet = true,
     .RowColor = kMarked,
     .Expect = {.Fill = {129, 255, 255}, .TextColor = kWindowText, .Bold = true}},

    // Alignment of the data columns; column 0 is always centred.
    {.Name = "LeftJustified", .Settings = {.Alignment = taLeftJustify}, .Expect = {.TextX = kLeft}},
    {.Name = "RightJustified", .Settings = {.Alignment = taRightJustify}, .Expect = {.TextX = kRight}},
    {.Name = "Centred", .Settings = {.Alignment = taCenter}, .Expect = {.TextX = kCentred}},
    {.Name = "ColumnZeroCentredWhenLeftJustified",
     .Settings = {.Alignment = taLeftJustify},
     .Column = 0,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
    {.Name = "ColumnZeroCentredWhenRightJustified",
     .Settings = {.Alignment = taRightJustify},
     .Column = 0,
     .Expect = {.Fill = kGrey, .TextX = kZeroCentred}},
};

class StringGridCellLook : public ::testing::TestWithParam<TLookCase> {};

TEST_P(StringGridCellLook, FollowsTheRules) {
  const TLookCase& c = GetParam();
  const std::string stored = G(c.Text);
  TCellLookInput cell;
  cell.Settings = c.Settings;
  cell.Column = c.Column;
  cell.Row = c.Row;
  cell.Text = stored;
  cell.Rect = c.Column == 0 ? kColumnZeroCell : kDataCell;
  cell.State.Selected = c.Selected;
  cell.CheckedQuestionSet = c.QuestionSet;
  cell.TextWidth = kTextWidth;
  cell.GlyphAscent = kAscent;
  cell.Colors = {kWindowText, kBase, kHighlight, kHighlightText};
  cell.Checked = c.Checked;
  cell.RowColorQuestionSet = c.RowColorSet;
  cell.RowTextColor = c.RowColor;

  EXPECT_EQ(CellText(cell), c.Expect.Shown ? G(c.Expect.Shown) : stored);
  // The owner is asked exactly for the cells that show its answer.
  EXPECT_EQ(AsksChecked(cell), c.Expect.CheckBox);
  EXPECT_EQ(AsksRowColor(cell), c.Expect.AsksRowColor);

  const TCellLook look = DecideCellLook(cell);
  EXPECT_EQ(look.Fill, c.Expect.Fill) << Named(look.Fill) << " for " << Named(c.Expect.Fill);
  EXPECT_EQ(look.TextColor, c.Expect.TextColor) << Named(look.TextColor) << " for " << Named(c.Expect.TextColor);
  EXPECT_EQ(look.Bold, c.Expect.Bold);
  EXPECT_EQ(look.TextX, c.Expect.TextX);
  EXPECT_EQ(look.Baseline, kBaseline);
  EXPECT_EQ(look.CheckBox, c.Expect.CheckBox);
  EXPECT_EQ(look.Checked, c.Expect.Checked);
  if (look.CheckBox) {
    EXPECT_EQ(look.CheckBoxRect, kBox);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StringGridCellLook, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLookCase>& param) { return param.param.Name; });

// At 150 % the text's place below the cell's top and the check box grow
// with the rest of the window: 8 pixels instead of 5, a box of 23 by 24.
TEST(StringGridCellLookAtDensity, TheBoxAndTheTextsPlaceScale) {
  struct Case {
    int dpi;
    int baseline;
    TCellRect box;
    int besideBox;
  };
  for (const Case& c : {Case{96, 40 + 5 + kAscent, kBox, kBesideBox},
                        Case{144, 40 + 8 + kAscent, TCellRect{0, 40 + (36 - 21) / 2, 23, 24}, (24 + 60 - 40) / 2},
                        Case{192, 40 + 10 + kAscent, TCellRect{0, 40 + (36 - 28) / 2, 30, 32}, (32 + 60 - 40) / 2}}) {
    TCellLookInput cell;
    cell.Settings = {.CheckBoxes = true, .RowNumbers = true};
    cell.Column = 0;
    cell.Row = 3;
    cell.Rect = kColumnZeroCell;
    cell.CheckedQuestionSet = true;
    cell.TextWidth = kTextWidth;
    cell.GlyphAscent = kAscent;
    cell.Dpi = c.dpi;
    const TCellLook look = DecideCellLook(cell);
    EXPECT_EQ(look.Baseline, c.baseline) << c.dpi;
    EXPECT_TRUE(look.CheckBox);
    EXPECT_EQ(look.CheckBoxRect, c.box) << c.dpi;
    EXPECT_EQ(look.TextX, c.besideBox) << c.dpi;
  }
}

}  // namespace
