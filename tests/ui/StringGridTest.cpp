/*
 * Checks the string grid by its cell texts, its signals and the pixels it paints. Drawing and
 * mouse cases derive from StringGridOnScreen, which shows a grid with a fixed font, palette and
 * sizes, so that a colour in a grabbed image tells what was painted there. Grid row 0 is the
 * header and lies outside the model, so grid row r is model row r - 1. The header row, column 0,
 * their corner and the data cells are drawn by different child widgets, and a simulated press has
 * to go to the right one in that widget's own coordinates.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "support/Gbk.h"
#include "ui/GlyphBox.h"
#include "ui/QtRgb.h"
#include "ui/UnitStringGrid.h"
#include "ui/WindowFonts.h"

namespace {

// The background of column 0 in all rows, the header included.
const QColor kGrey(220, 220, 220);
// The background of odd rows outside column 0; even rows, the header row among them, have the
// window colour.
const QColor kOddBand(209, 238, 238);
// Set explicitly so that a selected cell's pixels can be told from every
// other colour.
const QColor kHighlight(200, 30, 30);
const QColor kHighlightText(255, 255, 0);
// Set explicitly so that text pixels can be told from every other colour.
const QColor kText(30, 30, 30);
const QColor kWindow(255, 255, 255);

// The size is set in pixels, not points, so that text measures the same whatever the screen's
// resolution.
QFont CjkFont(int pixels) {
  QFont font("Noto Sans CJK SC");
  font.setPixelSize(pixels);
  return font;
}

// A grid on screen with a known font, palette and geometry: three visible
// columns like the book list, large enough for solid text pixels.
class StringGridOnScreen : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so without the font no pixel
  // check runs.
  void SetUp() override {
    // Text pixels are told apart by solid CJK strokes; another face's
    // fallback would make every drawing check below meaningless.
    ASSERT_EQ(QFontInfo(CjkFont(24)).family(), "Noto Sans CJK SC")
        << "the grid's drawing tests need the Noto Sans CJK SC font (Debian package fonts-noto-cjk)";
    // Starts from the grid's own palette and changes four roles, leaving the others as the style
    // set them.
    QPalette colors = grid.palette();
    colors.setColor(QPalette::Text, kText);
    colors.setColor(QPalette::Base, kWindow);
    colors.setColor(QPalette::Highlight, kHighlight);
    colors.setColor(QPalette::HighlightedText, kHighlightText);
    grid.setPalette(colors);
    grid.setFont(CjkFont(24));
    grid.SetColCount(3);
    grid.SetColWidth(0, 60);
    grid.SetColWidth(1, 200);
    grid.SetColWidth(2, 160);
    grid.SetDefaultRowHeight(36);
    grid.resize(520, 420);
    grid.SetRow(0);  // no highlighted row unless a test picks one
    grid.show();
    // Grabs and cell positions mean something only once the window is laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }

  // A fixed pixel format without alpha lets images be compared with == and pixels with plain
  // colours.
  QImage Shot() { return grid.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // A point of the cell that text never reaches (text starts 5 pixels down)
  // and a check box never covers.
  static QColor Background(const QImage& image, const QRect& cell) {
    // QRect::right() is the last column inside the cell. In a cell 200 wide whose left is 0 the
    // point is x = 198, y = 1.
    return image.pixelColor(cell.right() - 1, cell.top() + 1);
  }

  // Bounding box of the pixels in `area` that differ from `background`.
  static QRect Ink(const QImage& image, const QRect& area, const QColor& background) {
    // Starts as a null rectangle, and uniting one with a pixel gives just that pixel. If nothing
    // differs the result stays invalid, which callers use as the sign that nothing was drawn. Even
    // the faintest anti-aliased pixel counts here.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
  }

  // Bounding box of the pixels in `area` nearer to `text` than to
  // `background`: the strokes without their faint anti-aliased rims.
  static QRect Ink(const QImage& image, const QRect& area, const QColor& background, const QColor& text) {
    // The sum of the channel differences. With text at 30 and background at 255 in all channels, a
    // grey of 142 is 336 from the text and 339 from the background and counts as ink; a grey of
    // 143 is the other way round and does not.
    const auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (distance(pixel, text) < distance(pixel, background)) box |= QRect(x, y, 1, 1);
      }
    return box;
  }

  // Compares exactly, so blended edge pixels are left out and only fully covered ones count.
  static int Count(const QImage& image, const QRect& area, const QColor& color) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y) == color) ++n;
    return n;
  }

  // Cutting out the cell makes images of different rows comparable, as long as their cells have
  // the same size.
  QImage CellImage(int column, int row) {
    const QRect cell = grid.CellRect(column, row);
    EXPECT_TRUE(cell.isValid()) << column << "," << row;
    return Shot().copy(cell);
  }

  // CellRect gives positions in the grid, while a simulated mouse event needs them in the child
  // widget that receives it.
  QPoint CentreIn(const QWidget* area, int column, int row) const {
    return area->mapFrom(&grid, grid.CellRect(column, row).center());
  }

  TStringGrid grid;
};

TEST(StringGridCells, TextsSurviveRowCountChangesInAnyColumnAndRow) {
  TStringGrid grid;
  struct Written {
    int column, row;
    std::string text;
  };
  // The cells lie inside and outside the shown range: column 200, row 100000 and an empty text are
  // among them. Storing a text must not depend on the current counts.
  const std::vector<Written> cells = {
      {0, 0, G("序号")}, {1, 0, G("标题")},       {3, 1, "1"},        {1, 2999, G("语文")}, {3, 3000, "3000"},
      {4, 7, "x"},       {200, 5, G("远处的列")}, {2, 100000, "far"}, {1, 4, ""},
  };
  for (const Written& c : cells) grid.SetCells(c.column, c.row, c.text);
  // The counts shrink, grow, fall to the header alone and grow again. Texts in rows that vanish
  // must still be there at each step.
  for (int rows : {2, 4001, 1, 3001}) {
    grid.SetRowCount(rows);
    for (const Written& c : cells)
      EXPECT_EQ(grid.Cells(c.column, c.row), c.text) << c.column << "," << c.row << " at " << rows;
  }
  // A cell never written and a negative column both read as empty text.
  EXPECT_EQ(grid.Cells(2, 2999), "");
  EXPECT_EQ(grid.Cells(-1, 3), "");

  grid.SetCells(3, 3000, "7");
  // Writing an empty text clears the cell again, even in a column far beyond the shown ones.
  grid.SetCells(200, 5, "");
  EXPECT_EQ(grid.Cells(3, 3000), "7");
  EXPECT_EQ(grid.Cells(200, 5), "");
}

TEST(StringGridCells, CountsAndSizes) {
  TStringGrid grid;
  // The counts and sizes of a new grid, before anything is set. Both counts include the fixed
  // cells, so there are four data rows, and the first of them is current.
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.ColWidth(1), 64);
  EXPECT_EQ(grid.DefaultRowHeight(), 24);
  EXPECT_EQ(grid.Row(), 1);

  // A count below 1 is raised to 1, because the header row cannot be removed.
  for (int asked : {0, -4}) {
    grid.SetRowCount(asked);
    EXPECT_EQ(grid.RowCount(), 1) << asked;
  }
  grid.SetRowCount(3001);
  EXPECT_EQ(grid.RowCount(), 3001);
  // The header row is not part of the model, so 3001 grid rows are 3000 model rows.
  EXPECT_EQ(grid.model()->rowCount(), 3000);

  grid.SetColCount(3);
  grid.SetColWidth(0, 40);
  grid.SetColWidth(1, 332);
  grid.SetColWidth(2, 273);
  grid.SetDefaultRowHeight(20);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.ColWidth(0), 40);
  EXPECT_EQ(grid.ColWidth(1), 332);
  EXPECT_EQ(grid.ColWidth(2), 273);
  EXPECT_EQ(grid.DefaultRowHeight(), 20);
}

TEST_F(StringGridOnScreen, CellRectsFollowWidthsAndHeightsWithOneLineBetween) {
  const QRect header = grid.CellRect(1, 0);
  const QRect first = grid.CellRect(1, 1);
  const QRect corner = grid.CellRect(0, 0);
  EXPECT_EQ(first.size(), QSize(200, 36));
  EXPECT_EQ(header.size(), QSize(200, 36));
  EXPECT_EQ(corner.size(), QSize(60, 36));
  EXPECT_EQ(grid.CellRect(0, 1).size(), QSize(60, 36));
  // QRect::bottom() is the last row inside the cell, so bottom + 1 is the grid line and bottom + 2
  // the next cell's first row. A header from 0 to 35 has its line at 36, and row 1 starts at 37.
  EXPECT_EQ(first.top(), header.bottom() + 2);
  EXPECT_EQ(header.left(), corner.right() + 2);
  EXPECT_EQ(grid.CellRect(2, 1).left(), first.right() + 2);
  EXPECT_EQ(grid.CellRect(1, 2).top(), first.bottom() + 2);
  EXPECT_FALSE(grid.CellRect(3, 1).isValid());  // stored, never shown
  // The grid has five rows, 0 to 4, so row 5 has no rectangle.
  EXPECT_FALSE(grid.CellRect(1, 5).isValid());

  // The lines between cells, fixed ones included, are drawn in one colour.
  const QImage image = Shot();
  // One pixel right of the header cell, on the line itself. The later samples on other lines are
  // compared with this one.
  const QColor line = image.pixelColor(header.right() + 1, header.center().y());
  EXPECT_NE(line, kWindow);
  EXPECT_EQ(image.pixelColor(corner.right() + 1, corner.center().y()), line);
  EXPECT_EQ(image.pixelColor(corner.center().x(), corner.bottom() + 1), line);
  EXPECT_EQ(image.pixelColor(grid.CellRect(0, 1).center().x(), grid.CellRect(0, 1).bottom() + 1), line);
  EXPECT_EQ(image.pixelColor(first.right() + 1, first.center().y()), line);
  EXPECT_EQ(image.pixelColor(first.center().x(), first.bottom() + 1), line);
}

TEST_F(StringGridOnScreen, HeaderRowAndColumnZeroStayFixedWhileScrolling) {
  grid.SetRowCount(3001);
  grid.SetColWidth(1, 400);  // wider than the widget: room to scroll sideways
  // Lets the layout catch up with the new sizes, so that the scroll bars' maximum values below are
  // the final ones.
  QApplication::processEvents();
  const QRect header = grid.CellRect(1, 0);
  const QRect corner = grid.CellRect(0, 0);

  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  EXPECT_EQ(grid.CellRect(1, 0), header);
  // A cell scrolled out of view has an invalid rectangle, just like one that does not exist.
  EXPECT_FALSE(grid.CellRect(1, 1).isValid());
  ASSERT_TRUE(grid.CellRect(0, 3000).isValid());
  EXPECT_EQ(grid.CellRect(0, 3000).left(), corner.left());

  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(grid.CellRect(1, 0).top(), header.top());
  // Unscrolled, column 2 would start at header.left() + 401, after the 400 pixels of column 1 and
  // one line. Anything below 400 shows that the header row scrolled sideways with the cells.
  EXPECT_LT(grid.CellRect(2, 0).left(), header.left() + 400);
  EXPECT_EQ(grid.CellRect(0, 0), corner);
  EXPECT_EQ(grid.CellRect(0, 3000).left(), corner.left());
}

TEST_F(StringGridOnScreen, HeaderRowAloneIsStillDrawnAsHeader) {
  grid.SetCells(0, 0, G("序号"));
  grid.SetCells(1, 0, G("标题"));
  grid.SetCells(1, 1, G("旧书"));
  grid.SetRowCount(1);
  const QImage image = Shot();
  const QRect header = grid.CellRect(1, 0);
  ASSERT_TRUE(header.isValid());
  EXPECT_FALSE(grid.CellRect(1, 1).isValid());
  // The header row is even and so has the window colour, while column 0 stays grey. Losing all
  // data rows must change neither.
  EXPECT_EQ(Background(image, header), kWindow);
  EXPECT_EQ(Background(image, grid.CellRect(0, 0)), kGrey);
  EXPECT_TRUE(Ink(image, header, kWindow).isValid());
  EXPECT_GT(Count(image, header, kText), 0);
  // Below the header nothing is drawn: the old row 1 is hidden.
  const QRect below = header.translated(0, header.height() + 1);
  EXPECT_FALSE(Ink(image, below, kWindow).isValid());
  // Hiding the row did not delete its text.
  EXPECT_EQ(grid.Cells(1, 1), G("旧书"));
}

TEST_F(StringGridOnScreen, RowsBandFromTheHeaderOnAndColumnZeroIsGreyEverywhere) {
  const QImage image = Shot();
  // The bands count from the header as row 0, so row 1 is the first tinted one.
  for (int column : {1, 2}) {
    EXPECT_EQ(Background(image, grid.CellRect(column, 0)), kWindow) << column;
    EXPECT_EQ(Background(image, grid.CellRect(column, 1)), kOddBand) << column;
    EXPECT_EQ(Background(image, grid.CellRect(column, 2)), kWindow) << column;
    EXPECT_EQ(Background(image, grid.CellRect(column, 3)), kOddBand) << column;
  }
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Background(image, grid.CellRect(0, row)), kGrey) << row;
}

TEST_F(StringGridOnScreen, RowNumbersReplaceColumnZeroTextsOfDataRowsOnly) {
  grid.SetRowCount(10);
  grid.SetCells(0, 0, G("序号"));
  grid.SetCells(0, 7, "xyz");
  // With numbers on, row 7 is painted as 7 although it holds another text, and the empty cell of
  // row 8 as 8. The images are taken now and compared below with cells that really hold those
  // digits.
  grid.FRowNumbers = true;
  const QImage header = CellImage(0, 0);
  const QImage seven = CellImage(0, 7);
  const QImage eight = CellImage(0, 8);  // its cell is empty

  // What the cells of rows 7 and 8 would show holding their numbers.
  grid.FRowNumbers = false;
  const QImage holdingXyz = CellImage(0, 7);
  grid.SetCells(0, 7, "7");
  grid.SetCells(0, 8, "8");
  EXPECT_EQ(seven, CellImage(0, 7));
  EXPECT_EQ(eight, CellImage(0, 8));
  // Guards the comparisons above: they would also hold if column 0 painted no text at all, and
  // then these images would be equal.
  EXPECT_NE(seven, holdingXyz);
  EXPECT_NE(seven, eight);
  // The header cell keeps its own text whether the numbers are on or off.
  EXPECT_EQ(header, CellImage(0, 0));
  EXPECT_TRUE(Ink(header, header.rect(), kGrey).isValid());
}

// Which cell gets which colour is GridCellLookTest's; these check that the
// settings reach the paint and that a code cell is painted in its colours.
TEST_F(StringGridOnScreen, ColourCodes) {
  struct Case {
    const char* text;
    int column, row;
    bool codes;
    int codeRows;
    QColor expected;   // invalid: the row's band
    QColor textColor;  // invalid: not checked
  };
  // The same text gets its colour with codes on and the row's band with codes off. Row 4 with a
  // limit of 4 is coloured, so the limit includes its own row. The last case checks a code whose
  // text turns white.
  const std::vector<Case> cases = {
      {"5", 2, 3, true, 3, QColor(129, 255, 255), kText},
      {"5", 2, 3, false, 3, QColor(), QColor()},
      {"5", 2, 4, true, 4, QColor(129, 255, 255), QColor()},
      {"2", 1, 1, true, 3, QColor(0, 137, 255), Qt::white},
  };
  for (const Case& c : cases) {
    grid.FColorCodes = c.codes;
    grid.FColorCodeRows = c.codeRows;
    grid.SetCells(c.column, c.row, c.text);
    const QImage image = Shot();
    const QRect cell = grid.CellRect(c.column, c.row);
    const QColor band = c.row % 2 == 1 ? kOddBand : kWindow;
    const QColor expected = c.expected.isValid() ? c.expected : band;
    EXPECT_EQ(Background(image, cell), expected) << c.text << " in row " << c.row;
    if (c.textColor.isValid()) {
      EXPECT_GT(Count(image, cell, c.textColor), 5) << c.text;
    }
    // Emptied so that the next case starts from a grid with no code left in it.
    grid.SetCells(c.column, c.row, "");
  }
}

TEST_F(StringGridOnScreen, ColourCodesAreBold) {
  grid.FColorCodes = true;
  grid.SetCells(1, 1, "2");
  grid.SetCells(1, 5, "2");  // outside the code rows: the same text, plain
  grid.SetRowCount(6);
  const QImage image = Shot();
  const QRect code = grid.CellRect(1, 1);
  const QRect plainCell = grid.CellRect(1, 5);
  // Fully covered pixels: the bold strokes have clearly more of them.
  const int bold = Count(image, code, Qt::white);
  const int plain = Count(image, plainCell, kText);
  EXPECT_GT(plain, 0);
  // The product is formed first, so with 41 plain pixels the limit is 123 / 2 = 61 and the bold
  // text needs at least 62.
  EXPECT_GT(bold, plain * 3 / 2);
}

// One case for each colour setting reaching the paint, and the header row
// painted as row 0; the rules themselves are GridCellLookTest's.
TEST_F(StringGridOnScreen, FontColourRulesInOrder) {
  // The three colours differ from each other and from kText, so counting pixels tells which rule
  // won.
  const QColor key(220, 0, 0);
  const QColor first(0, 0, 230);
  const QColor second(0, 150, 0);
  struct Case {
    const char* name;
    int keyCol, col1, col2;
    const char* key;
    int column, row;
    const char* text;
    QColor expected;
  };
  // The text matches more than one rule at once, and the cases show the order: column 2 beats
  // column 1, which beats the key. A column setting of 0 leaves its rule off, and the key is found
  // inside a longer text. In the header row no rule applies, even with all three set.
  const std::vector<Case> cases = {
      {"column 1 wins over the key", 2, 2, 0, "赢", 2, 1, "双赢", first},
      {"column 2 wins over column 1", 2, 2, 2, "赢", 2, 1, "双赢", second},
      {"key found", 2, 0, 0, "赢", 2, 1, "双赢", key},
      {"header row keeps the grid's colour", 2, 2, 2, "赢", 2, 0, "双赢", kText},
  };
  for (const Case& c : cases) {
    grid.FKeyColor.KeyCol = c.keyCol;
    grid.FKeyColor.Col1 = c.col1;
    grid.FKeyColor.Col2 = c.col2;
    grid.FKeyColor.Key = G(c.key);
    grid.FKeyColor.KeyTextColor = ToRgb(key);
    grid.FKeyColor.TextColor1 = ToRgb(first);
    grid.FKeyColor.TextColor2 = ToRgb(second);
    grid.SetCells(c.column, c.row, G(c.text));
    const QImage image = Shot();
    const QRect cell = grid.CellRect(c.column, c.row);
    for (const QColor& color : {key, first, second, kText}) {
      if (color == c.expected) {
        EXPECT_GT(Count(image, cell, color), 20) << c.name;
      } else {
        // The losing colours must be missing altogether, so a text painted twice in different
        // colours fails too.
        EXPECT_EQ(Count(image, cell, color), 0) << c.name << " " << color.name().toStdString();
      }
    }
    grid.SetCells(c.column, c.row, "");
  }
}

// The window sets only FRowNumbers; the book list relies on every other
// rule being off and the text centred.
TEST(StringGridDefaults, EveryRuleButCentringIsOff) {
  TStringGrid grid;
  // A column number of 0 turns the rule off.
  EXPECT_EQ(grid.FKeyColor.KeyCol + grid.FKeyColor.Col1 + grid.FKeyColor.Col2, 0);
  EXPECT_EQ(grid.FAlignment, taCenter);
  EXPECT_FALSE(grid.FCheckBoxes || grid.FRowNumbers || grid.FColorCodes);
  EXPECT_FALSE(grid.OnGetCallChecked);
  EXPECT_FALSE(grid.OnSetCallChecked);
}

TEST_F(StringGridOnScreen, SelectedRowKeepsTheHighlightButNotInColumnZero) {
  grid.SetCells(1, 2, G("赢"));
  grid.SetRow(2);
  const QImage image = Shot();
  // Row 2 would otherwise have the plain window colour. The highlight covers its data cells, while
  // column 0 keeps its grey and the rows on either side keep their bands.
  EXPECT_EQ(Background(image, grid.CellRect(1, 2)), kHighlight);
  EXPECT_EQ(Background(image, grid.CellRect(2, 2)), kHighlight);
  EXPECT_GT(Count(image, grid.CellRect(1, 2), kHighlightText), 20);
  EXPECT_EQ(Background(image, grid.CellRect(0, 2)), kGrey);
  EXPECT_EQ(Background(image, grid.CellRect(1, 1)), kOddBand);
  EXPECT_EQ(Background(image, grid.CellRect(1, 3)), kOddBand);
}

// The text lands where the look puts it, measured as the paint measures;
// the placement rules themselves are GridCellLookTest's.
TEST_F(StringGridOnScreen, TextPlacement) {
  struct Case {
    TAlignment alignment;
    int column;
    bool checkBoxes;
    char rule;  // 'L' left + 2, 'R' right - width - 2, 'B' centred right of the box
  };
  const std::vector<Case> cases = {
      {taLeftJustify, 1, false, 'L'},
      {taRightJustify, 1, false, 'R'},
      {taCenter, 0, true, 'B'},
  };
  grid.FRowNumbers = true;  // column 0 of row 1 shows "1"
  grid.OnGetCallChecked = [](int) { return false; };
  grid.SetCells(1, 1, G("国国"));
  // Odd widths, so that half pixels come up when text is centred and the rounding has to agree
  // with the paint.
  grid.SetColWidth(0, 101);
  grid.SetColWidth(1, 201);
  const QFontMetrics metrics(grid.font());
  for (const Case& c : cases) {
    grid.FAlignment = c.alignment;
    grid.FCheckBoxes = c.checkBoxes;
    const QImage image = Shot();
    const QRect cell = grid.CellRect(c.column, 1);
    const QString text = c.column == 0 ? "1" : QString::fromUtf8("国国");
    const int width = metrics.horizontalAdvance(text);
    const int left = cell.left();
    // One past the last column, unlike QRect::right(). For a cell starting at 102 with a width of
    // 201 it is 303, so right-aligned text 48 wide starts at 303 - 48 - 2 = 253.
    const int right = cell.left() + cell.width();
    int x = 0;
    switch (c.rule) {
      case 'L': x = left + 2; break;
      case 'R': x = right - width - 2; break;
      // The text is centred in what is left after 16 pixels for the box. In a cell from 0 to 101 a
      // text 13 wide starts at (0 + 16 + 101 - 13) / 2 = 52.
      case 'B': x = (left + 16 + right - width) / 2; break;
    }
    // Past the box when there is one, so that only the text counts.
    const QRect area = c.rule == 'B' ? cell.adjusted(17, 0, 0, 0) : cell;
    const QRect ink = Ink(image, area, Background(image, cell));
    ASSERT_TRUE(ink.isValid()) << c.rule;
    // Ink does not start exactly at the drawing position: the glyph's left bearing shifts it
    // sideways, and its top is given relative to the baseline, as a negative number.
    const QRect glyphs = metrics.tightBoundingRect(text);
    EXPECT_EQ(ink.left(), x + glyphs.left()) << c.rule << " in column " << c.column;
    // The glyph box starts 5 pixels below the cell's top, so the baseline lies at 5 plus that
    // box's ascent, and the glyph's own top is counted up from there.
    EXPECT_EQ(ink.top(), cell.top() + 5 + HanGlyphBox(grid.font()).Ascent + glyphs.top()) << c.rule;
  }
}

// The book list as the window sets it up. Han text fills its font's glyph
// box, which must be 12 rows high and start 5 below the cell's top in every
// cell, leaving three clear rows above the grid line below.
TEST_F(StringGridOnScreen, BookListTextFillsTwelveRowsFromFiveBelowTheCellTop) {
  grid.setFont(window_fonts::List());
  grid.SetColWidth(0, 40);
  grid.SetColWidth(1, 332);
  grid.SetColWidth(2, 273);
  grid.SetDefaultRowHeight(20);
  // High enough for the five rows at 21 pixels each, grid line included, which makes 105.
  grid.resize(700, 120);
  struct Case {
    int column, row;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, 0, "序号"},   {1, 0, "标题"}, {2, 0, "版本"},           {0, 1, "语文"},   {1, 1, "数学一年级上册"},
      {2, 1, "人教版"}, {0, 2, "书目"}, {1, 2, "普通高中教科书"}, {2, 2, "统编版"},
  };
  for (const Case& c : cases) grid.SetCells(c.column, c.row, G(c.text));
  grid.SetRow(2);  // the highlight's colours too
  const QImage image = Shot();
  for (const Case& c : cases) {
    const QRect cell = grid.CellRect(c.column, c.row);
    ASSERT_TRUE(cell.isValid()) << c.text;
    // Column 0 is never highlighted, so in the selected row its text keeps the normal colour.
    const bool selected = c.row == 2 && c.column > 0;
    const QColor text = selected ? kHighlightText : kText;
    // This form of Ink leaves out the faint rims of the strokes, which could otherwise add a row
    // above or below the twelve.
    const QRect ink = Ink(image, cell, Background(image, cell), text);
    EXPECT_EQ(ink.top() - cell.top(), 5) << c.text;
    EXPECT_EQ(ink.height(), 12) << c.text;
  }
}

TEST_F(StringGridOnScreen, WideTextIsCentredAndClippedToItsCell) {
  // Seventeen Han characters at 24 pixels are 408 wide, about twice the wider of the two cells, so
  // the text has to be cut on both sides.
  const std::string wide = G("很长很长很长很长很长很长很长的书名");
  grid.SetCells(1, 2, wide);
  grid.SetCells(2, 4, wide);  // the last column: nothing to its right paints over an overflow
  const QImage image = Shot();
  for (const QRect& cell : {grid.CellRect(1, 2), grid.CellRect(2, 4)}) {
    const QColor band = Background(image, cell);
    const QRect ink = Ink(image, cell, band);
    // Ink within one pixel of both edges shows that the text is centred and cut at both ends, not
    // left-aligned and cut at one.
    EXPECT_LE(ink.left(), cell.left() + 1);
    EXPECT_GE(ink.right(), cell.right() - 1);
  }
  // The cells to the left, to the right, above and below stay free of ink, so nothing spilled
  // over.
  EXPECT_FALSE(Ink(image, grid.CellRect(0, 2), kGrey).isValid());
  EXPECT_FALSE(Ink(image, grid.CellRect(2, 2), kWindow).isValid());
  EXPECT_FALSE(Ink(image, grid.CellRect(1, 1), kOddBand).isValid());
  EXPECT_FALSE(Ink(image, grid.CellRect(1, 3), kOddBand).isValid());
  const QRect last = grid.CellRect(2, 4);
  // Looks at 40 pixels beyond the last column's line, where the widget is empty: the columns end
  // near 423 of its 520 pixels.
  EXPECT_FALSE(Ink(image, QRect(last.right() + 2, last.top(), 40, last.height()), kWindow).isValid());
}

// Counts paints of the grid's parts.
struct PaintCounter : QObject {
  // Watches the three viewports through event filters. Qt drops a filter when its object is
  // destroyed, so several counters can be set up one after another on the same grid.
  explicit PaintCounter(TStringGrid& grid)
      : cellsArea(grid.viewport()),
        column0Area(grid.verticalHeader()->viewport()),
        headerRowArea(grid.horizontalHeader()->viewport()) {
    for (QWidget* w : {cellsArea, column0Area, headerRowArea}) w->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (watched == cellsArea) ++cells;
      if (watched == column0Area) ++column0;
      if (watched == headerRowArea) ++headerRow;
    }
    // Returning false lets the event go on to the widget, so the grid is still painted while it is
    // counted.
    return false;
  }
  bool All() const { return cells > 0 && column0 > 0 && headerRow > 0; }
  int Any() const { return cells + column0 + headerRow; }
  QWidget* cellsArea;
  QWidget* column0Area;
  QWidget* headerRowArea;
  int cells = 0, column0 = 0, headerRow = 0;
};

TEST_F(StringGridOnScreen, WrittenCellsArePaintedOnceEventsRun) {
  // Paints left over from showing the grid are handled first, or they would be counted as the
  // writes' own.
  QApplication::processEvents();
  PaintCounter painted(grid);
  grid.SetCells(1, 0, G("书名"));
  grid.SetCells(0, 2, "x");
  for (int row = 1; row < 5; ++row) grid.SetCells(2, row, G("人教版"));
  EXPECT_EQ(painted.Any(), 0);  // nothing per write
  EXPECT_TRUE(QTest::qWaitFor([&] { return painted.All(); }, 2000))
      << painted.cells << " " << painted.column0 << " " << painted.headerRow;

  // Whatever paint the writes above still owed has come once a paint asked
  // for after them has.
  PaintCounter settled(grid);
  grid.viewport()->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.cells > 0; }, 2000));

  // Texts the grid does not show cost no paint at all: a repaint they asked
  // for would take the header row and column 0 along with the cells area
  // painted here.
  PaintCounter hidden(grid);
  // The grid shows columns 0 to 2 and rows 0 to 4, so neither column 3 nor row 40 is on screen.
  grid.SetCells(3, 1, "17");
  grid.SetCells(1, 40, "x");
  grid.viewport()->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return hidden.cells > 0; }, 2000));
  EXPECT_EQ(hidden.column0 + hidden.headerRow, 0);
}

class StringGridCheckBoxes : public StringGridOnScreen {
 protected:
  void SetUp() override {
    StringGridOnScreen::SetUp();
    grid.FCheckBoxes = true;
    // The grid keeps no ticks of its own here: it asks this function when it paints a box and
    // reports a press through the other one.
    grid.OnGetCallChecked = [this](int row) { return checked.count(row) > 0; };
    grid.OnSetCallChecked = [this](int row) {
      calls.push_back(row);
      // erase returns 0 when the row was not in the set, and only then is it added. So each call
      // flips the row's state.
      if (!checked.erase(row)) checked.insert(row);
    };
  }

  QImage Box(int row) {
    const QRect cell = grid.CellRect(0, row);
    // The part of the cell that holds the box, centred in height: in a row of 36 it starts (36 -
    // 14) / 2 = 11 pixels below the top.
    const QRect box(cell.left(), cell.top() + (cell.height() - 14) / 2, 15, 16);
    return Shot().copy(box);
  }

  // Row 1 starts ticked and the others do not, so both looks are on screen at once.
  std::set<int> checked{1};
  // The rows in the order they were reported, repeats included, which the set alone could not
  // show.
  std::vector<int> calls;
};

TEST_F(StringGridCheckBoxes, TickedAndUntickedBoxesDiffer) {
  const QImage ticked = Box(1);
  const QImage unticked = Box(2);
  EXPECT_NE(ticked, unticked);
  // Two unticked rows must give the same image, so the difference above comes from the tick and
  // not from the row.
  EXPECT_EQ(Box(3), unticked);
  EXPECT_TRUE(Ink(unticked, unticked.rect(), kGrey).isValid());  // a box is drawn, ticked or not
  // The header row has none: where its box would be, column 0 is plain grey.
  const QRect header = grid.CellRect(0, 0);
  const QRect noBox(header.left(), header.top() + (header.height() - 14) / 2, 15, 16);
  EXPECT_FALSE(Ink(Shot(), noBox, kGrey).isValid());
}

TEST_F(StringGridCheckBoxes, NoBoxWithoutTheQuestion) {
  grid.FRowNumbers = true;
  // Without a function to ask, no box can be drawn, and the row number must not be moved aside for
  // one either. The image therefore has to equal that of a grid with its boxes turned off.
  grid.OnGetCallChecked = nullptr;
  const QImage withoutQuestion = CellImage(0, 1);
  grid.FCheckBoxes = false;
  EXPECT_EQ(CellImage(0, 1), withoutQuestion);
}

TEST_F(StringGridCheckBoxes, PressInColumnZeroTogglesThroughTheOwner) {
  QSignalSpy clicks(&grid, &TStringGrid::Click);
  // Row 1's ticked box, kept to compare with row 4's after the press.
  const QImage ticked = Box(1);
  // The current row is put elsewhere, so that a press in row 4 that moved it would be noticed.
  grid.SetRow(2);
  QWidget* column0 = grid.verticalHeader()->viewport();
  QApplication::processEvents();  // nothing left over to paint
  PaintCounter painted(grid);
  // Press and release are sent apart, so that the paint counts can be read in between without
  // running the event loop.
  QTest::mousePress(column0, Qt::LeftButton, {}, CentreIn(column0, 0, 4));
  // Repainted within the press, before any event is processed.
  EXPECT_TRUE(painted.All()) << painted.cells << " " << painted.column0 << " " << painted.headerRow;
  QTest::mouseRelease(column0, Qt::LeftButton, {}, CentreIn(column0, 0, 4));
  EXPECT_EQ(calls, std::vector<int>{4});
  EXPECT_EQ(Box(4), ticked);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(clicks.count(), 0);

  // Neither the button nor FCheckBoxes matters to the press.
  grid.FCheckBoxes = false;
  QTest::mousePress(column0, Qt::RightButton, {}, CentreIn(column0, 0, 3));
  QTest::mouseRelease(column0, Qt::RightButton, {}, CentreIn(column0, 0, 3));
  EXPECT_EQ(calls, (std::vector<int>{4, 3}));

  // The header row's column 0 calls nothing.
  QWidget* corner = grid.childAt(grid.CellRect(0, 0).center());
  ASSERT_NE(corner, nullptr);
  // The corner is a child widget of its own, so the press goes there and not to column 0's
  // viewport.
  QTest::mouseClick(corner, Qt::LeftButton, {}, corner->mapFrom(&grid, grid.CellRect(0, 0).center()));
  EXPECT_EQ(calls, (std::vector<int>{4, 3}));
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(clicks.count(), 0);
}

TEST(StringGridCurrentRow, ShrinkingBelowTheCurrentRowMovesItToTheLastRowQuietly) {
  TStringGrid grid;
  QSignalSpy clicks(&grid, &TStringGrid::Click);
  grid.SetRowCount(3001);
  grid.SetRow(5);
  struct Step {
    int rows, row;
  };
  // The current row stays while it exists: with 6 rows the last is 5, so 5 is kept. With 4 rows it
  // moves to 3, and growing to 6 again does not bring 5 back. At a count of 1 only the header is
  // left, the row becomes 0, and growth keeps it there.
  for (const Step& s : std::vector<Step>{{21, 5}, {3001, 5}, {6, 5}, {4, 3}, {6, 3}, {2, 1}, {1, 0}, {10, 0}}) {
    grid.SetRowCount(s.rows);
    EXPECT_EQ(grid.Row(), s.row) << "row count " << s.rows;
    const QModelIndexList selected = grid.selectionModel()->selectedRows();
    if (s.row > 0) {
      ASSERT_EQ(selected.size(), 1) << "row count " << s.rows;
      // The selection holds model rows, which start at 0 for grid row 1.
      EXPECT_EQ(selected.front().row() + 1, s.row);
    } else {
      EXPECT_TRUE(selected.isEmpty());
    }
  }
  EXPECT_EQ(clicks.count(), 0);
}

TEST(StringGridCurrentRow, NoDataRowCurrentSurvivesGrowthAndFocus) {
  TStringGrid grid;
  QSignalSpy clicks(&grid, &TStringGrid::Click);
  grid.SetRowCount(1);
  // Going through a count of 1 leaves no data row current, and the nine rows added here must not
  // change that.
  grid.SetRowCount(10);
  EXPECT_EQ(grid.Row(), 0);
  // Item views in Qt pick a current item by themselves when the focus arrives by keyboard and
  // there is none. The event is sent directly, so the check needs no second widget to tab from.
  QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(&grid, &tabbedIn);
  EXPECT_EQ(grid.Row(), 0);
  EXPECT_EQ(clicks.count(), 0);
  // The first key move starts at row 1.
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(StringGridCurrentRow, SetRowIsQuiet) {
  TStringGrid grid;
  QSignalSpy clicks(&grid, &TStringGrid::Click);
  grid.SetRowCount(50);
  grid.SetRow(30);
  EXPECT_EQ(grid.Row(), 30);
  // The last of 50 rows is 49, so 50 is out of range, as is -1, and both leave row 30 current. 0
  // is accepted and means that no data row is current.
  grid.SetRow(50);  // beyond the last row
  grid.SetRow(-1);
  EXPECT_EQ(grid.Row(), 30);
  grid.SetRow(0);
  EXPECT_EQ(grid.Row(), 0);
  EXPECT_EQ(clicks.count(), 0);
}

class StringGridClicks : public StringGridOnScreen {
 protected:
  void SetUp() override {
    StringGridOnScreen::SetUp();
    grid.SetRowCount(6);  // rows 1 to 5, and room below them
    // The row is read while the signal is being sent, so the list shows that the row had already
    // moved when Click came.
    QObject::connect(&grid, &TStringGrid::Click, [this] { rowsAtClick.push_back(grid.Row()); });
  }
  std::vector<int> rowsAtClick;
};

TEST_F(StringGridClicks, PressOnADataCellMovesTheRowThenClicks) {
  QWidget* cells = grid.viewport();
  QTest::mouseClick(cells, Qt::LeftButton, {}, CentreIn(cells, 2, 3));
  EXPECT_EQ(rowsAtClick, std::vector<int>{3});
  // A press on the row that is already current must click too, although nothing moves.
  QTest::mouseClick(cells, Qt::LeftButton, {}, CentreIn(cells, 1, 3));  // the current row again
  EXPECT_EQ(rowsAtClick, (std::vector<int>{3, 3}));
  QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, CentreIn(cells, 1, 3));  // never deselects
  EXPECT_EQ(rowsAtClick, (std::vector<int>{3, 3, 3}));
  // The right button neither moves the row nor clicks.
  QTest::mouseClick(cells, Qt::RightButton, {}, CentreIn(cells, 1, 5));
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(rowsAtClick, (std::vector<int>{3, 3, 3}));
  const QModelIndexList selected = grid.selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  // Model row 2 is grid row 3.
  EXPECT_EQ(selected.front().row(), 2);
}

TEST_F(StringGridClicks, PressesBesideTheDataCellsDoNothing) {
  grid.SetRow(2);
  QWidget* cells = grid.viewport();
  QWidget* headerRow = grid.horizontalHeader()->viewport();
  QWidget* column0 = grid.verticalHeader()->viewport();
  QWidget* corner = grid.childAt(grid.CellRect(0, 0).center());
  // The last data row. Six rows of 37 pixels end near 222 of the widget's 420, so a point 20 below
  // it hits empty space in the cells area.
  const QRect last = grid.CellRect(1, 5);
  struct Press {
    const char* name;
    QWidget* widget;
    QPoint at;
  };
  const std::vector<Press> presses = {
      {"column 0", column0, CentreIn(column0, 0, 4)},
      {"header row", headerRow, CentreIn(headerRow, 1, 0)},
      {"corner", corner, corner->mapFrom(&grid, grid.CellRect(0, 0).center())},
      {"below the rows", cells, cells->mapFrom(&grid, QPoint(last.center().x(), last.bottom() + 20))},
      {"right of the columns", cells,
       cells->mapFrom(&grid, QPoint(grid.CellRect(2, 3).right() + 20, grid.CellRect(2, 3).center().y()))},
  };
  for (const Press& p : presses) {
    QTest::mouseClick(p.widget, Qt::LeftButton, {}, p.at);
    EXPECT_EQ(grid.Row(), 2) << p.name;
    // A press on empty space could clear the selection without moving the current row, so both are
    // checked.
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1) << p.name;
  }
  EXPECT_TRUE(rowsAtClick.empty());
}

// A press anywhere on the grid gives it the focus, whether or not it picks
// a row: the check boxes' column 0 and the fixed header row too. So does a
// press that comes straight to the grid rather than from the window system,
// where the toolkit's own focus-on-click does not apply.
TEST(StringGridFocus, EveryPressOnTheGridTakesTheFocus) {
  QWidget window;
  auto* grid = new TStringGrid(&window);
  // Another widget that can hold the focus; without it the grid could have the focus already and
  // the presses would prove nothing. Both children belong to the window, which deletes them.
  auto* other = new QLineEdit(&window);
  grid->SetColCount(3);
  grid->SetRowCount(6);
  grid->setGeometry(0, 0, 400, 300);
  other->setGeometry(0, 310, 200, 24);
  grid->FCheckBoxes = true;
  grid->OnGetCallChecked = [](int) { return false; };
  int toggles = 0;
  grid->OnSetCallChecked = [&](int) { ++toggles; };
  window.resize(400, 340);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QWidget* cells = grid->viewport();
  QWidget* headerRow = grid->horizontalHeader()->viewport();
  QWidget* column0 = grid->verticalHeader()->viewport();
  QWidget* corner = grid->childAt(grid->CellRect(0, 0).center());
  ASSERT_NE(corner, nullptr);
  auto CentreIn = [grid](const QWidget* area, int column, int row) {
    return area->mapFrom(grid, grid->CellRect(column, row).center());
  };
  struct Press {
    const char* name;
    QWidget* widget;
    QPoint at;
  };
  const std::vector<Press> presses = {
      {"a data cell", cells, CentreIn(cells, 1, 2)},
      {"column 0", column0, CentreIn(column0, 0, 4)},
      {"header row", headerRow, CentreIn(headerRow, 1, 0)},
      {"corner", corner, corner->mapFrom(grid, grid->CellRect(0, 0).center())},
      {"below the rows", cells, cells->mapFrom(grid, QPoint(20, grid->CellRect(1, 5).bottom() + 20))},
  };
  // The first round goes through QTest's simulated clicks, the second sends the mouse events
  // straight to the widget.
  for (const bool direct : {false, true}) {
    for (const Press& p : presses) {
      other->setFocus();
      // focusWidget() names the window's focus child even when the window is not the active one,
      // so the check does not depend on a window manager.
      ASSERT_EQ(window.focusWidget(), other);
      if (direct) {
        const QPoint global = p.widget->mapToGlobal(p.at);
        // Built by hand, so the event needs its position both in the widget and on the screen.
        QMouseEvent press(QEvent::MouseButtonPress, p.at, global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(p.widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p.at, global, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(p.widget, &release);
      } else {
        QTest::mouseClick(p.widget, Qt::LeftButton, {}, p.at);
      }
      EXPECT_EQ(window.focusWidget(), grid) << p.name << (direct ? ", straight to the grid" : "");
    }
  }
  // Column 0 is pressed once in each of the two rounds.
  EXPECT_EQ(toggles, 2) << "column 0 still toggles its box";
}

TEST_F(StringGridClicks, KeyboardMovesOfTheRowClick) {
  // Rows up to 59 make room for End and PageDown to travel.
  grid.SetRowCount(60);
  // The only cell starting with the letter typed below: a search by typed text would jump to row
  // 40.
  grid.SetCells(1, 40, "B");
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
  };
  const std::vector<Case> cases = {
      // A letter first: Qt collects typed text for a search, and a row
      // starting with it must not become current.
      {Qt::Key_B, {}, 2, 2},     {Qt::Key_Down, {}, 2, 3},
      {Qt::Key_Up, {}, 2, 1},    {Qt::Key_Up, {}, 1, 1},
      {Qt::Key_End, {}, 2, 59},  {Qt::Key_Home, {}, 30, 1},
      {Qt::Key_Right, {}, 2, 2}, {Qt::Key_Tab, {}, 2, 2},
      {Qt::Key_F2, {}, 2, 2},    {Qt::Key_Space, Qt::ControlModifier, 2, 2},  // would toggle the selection off
  };
  for (const Case& c : cases) {
    // SetRow sends no Click, so the starting row leaves no trace in the list.
    grid.SetRow(c.from);
    rowsAtClick.clear();
    QTest::keyClick(&grid, c.key, c.modifiers);
    EXPECT_EQ(grid.Row(), c.to) << QTest::toString(c.key);
    // A key that leaves the row where it was sends no Click: Up in row 1 is such a case. A key
    // that moves it sends exactly one, after the move.
    EXPECT_EQ(rowsAtClick, c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to}) << c.key;
    const QModelIndexList selected = grid.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1) << c.key;
    EXPECT_EQ(selected.front().row() + 1, c.to) << c.key;
  }
  grid.SetRow(2);
  rowsAtClick.clear();
  QTest::keyClick(&grid, Qt::Key_PageDown);
  // How far a page goes depends on the rows in view, so only a move of more than one row is asked
  // for.
  EXPECT_GT(grid.Row(), 3);
  EXPECT_EQ(rowsAtClick, std::vector<int>{grid.Row()});
  // Neither the letter nor F2 has opened an editor, which would be a line edit inside the grid.
  EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr);
}

TEST_F(StringGridClicks, DraggingTheRowClicks) {
  QWidget* cells = grid.viewport();
  QTest::mousePress(cells, Qt::LeftButton, {}, CentreIn(cells, 1, 2));
  QTest::mouseMove(cells, CentreIn(cells, 1, 4));
  QTest::mouseRelease(cells, Qt::LeftButton, {}, CentreIn(cells, 1, 4));
  EXPECT_EQ(grid.Row(), 4);
  // The press clicks row 2 and the move clicks row 4. The pointer jumps over row 3, so that row is
  // not reported.
  EXPECT_EQ(rowsAtClick, (std::vector<int>{2, 4}));
}

// What a real double click delivers: press, release, press, double click,
// release. QTest's double click alone is only the double-click event.
void DoubleClick(QWidget* widget, const QPoint& at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mousePress(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

TEST_F(StringGridClicks, DoubleClickIsTwoPressesAndOpensNoEditor) {
  QWidget* cells = grid.viewport();
  DoubleClick(cells, CentreIn(cells, 1, 2));
  // F2 and Return are tried as well, being usual keys for starting an edit.
  QTest::keyClick(&grid, Qt::Key_F2);
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(grid.findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(grid.Row(), 2);
  // Press, press and double-click event give two Clicks, not three.
  EXPECT_EQ(rowsAtClick, (std::vector<int>{2, 2}));
}

TEST_F(StringGridCheckBoxes, DoubleClickInColumnZeroTogglesTwice) {
  QWidget* column0 = grid.verticalHeader()->viewport();
  DoubleClick(column0, CentreIn(column0, 0, 2));
  // The second toggle undoes the first, so the tick ends as it began.
  EXPECT_EQ(calls, (std::vector<int>{2, 2}));
}

TEST_F(StringGridOnScreen, ColumnsResizeByDraggingHeaderLinesRowsDoNot) {
  QWidget* headerRow = grid.horizontalHeader()->viewport();
  const QRect header = grid.CellRect(1, 0);
  // The grid line just right of the header cell is where a column is taken hold of.
  const QPoint line = headerRow->mapFrom(&grid, QPoint(header.right() + 1, header.center().y()));
  QTest::mousePress(headerRow, Qt::LeftButton, {}, line);
  QTest::mouseMove(headerRow, line + QPoint(30, 0));
  QTest::mouseRelease(headerRow, Qt::LeftButton, {}, line + QPoint(30, 0));
  // A drag of 30 pixels widens the column from 200 to 230.
  EXPECT_EQ(grid.ColWidth(1), 230);

  QWidget* corner = grid.childAt(grid.CellRect(0, 0).center());
  const QRect cornerCell = grid.CellRect(0, 0);
  // For column 0 the drag starts on the last pixel inside the corner cell, so that the press lands
  // on the corner widget.
  const QPoint edge = corner->mapFrom(&grid, QPoint(cornerCell.right(), cornerCell.center().y()));
  QTest::mousePress(corner, Qt::LeftButton, {}, edge);
  QTest::mouseMove(corner, edge + QPoint(20, 0));
  QTest::mouseRelease(corner, Qt::LeftButton, {}, edge + QPoint(20, 0));
  EXPECT_EQ(grid.ColWidth(0), 80);
  // The data cells have moved along with the wider column 0, still one line apart.
  EXPECT_EQ(grid.CellRect(1, 1).left(), grid.CellRect(0, 1).right() + 2);

  QWidget* column0 = grid.verticalHeader()->viewport();
  const QRect rowCell = grid.CellRect(0, 1);
  // The line below row 1, the counterpart of the column lines above. Dragging it 15 pixels must
  // leave the row at 36.
  const QPoint rowLine = column0->mapFrom(&grid, QPoint(rowCell.center().x(), rowCell.bottom() + 1));
  QTest::mousePress(column0, Qt::LeftButton, {}, rowLine);
  QTest::mouseMove(column0, rowLine + QPoint(0, 15));
  QTest::mouseRelease(column0, Qt::LeftButton, {}, rowLine + QPoint(0, 15));
  EXPECT_EQ(grid.CellRect(0, 1).height(), 36);
}

}  // namespace
