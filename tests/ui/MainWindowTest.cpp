/*
 * Drives the main window with keys, resizes and scripts, and checks its layout, fonts, drawing,
 * filters, saving on close and refusal of new windows. A test first writes books.xl if it needs
 * one, then takes the window as just created from Window(), with its list loaded from Started(),
 * or on screen with its browser from Shown(). The drawing tests grab widgets into RGB32 images and
 * compare pixels, mostly through Differing. The saving tests remove or block books.xl while the
 * window is open, so that what is on disk afterwards comes from the close.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <algorithm>
#include <csignal>
#include <set>

#include "support/BooksFixture.h"
#include "support/Eventually.h"
#include "support/Gbk.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/ErrorReport.h"
#include "ui/LogMemo.h"
#include "ui/SilentWebPage.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"
#include "ui/UnitStringGrid.h"

namespace {

using MainWindow = WindowFixture;

TEST_F(MainWindow, StandsAsDescribedWhenCreated) {
  auto& w = Window();
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("澄页电子教科书下载 v1.3"));
  EXPECT_EQ(w.size(), QSize(1147, 711));

  // Nothing is loaded yet, so these are the rows the list is created with, not a count of books.
  EXPECT_EQ(w.sgBooks->RowCount(), 3000);
  EXPECT_TRUE(w.sgBooks->FRowNumbers);
  EXPECT_EQ(w.sgBooks->Cells(0, 0), G("序号"));
  EXPECT_EQ(w.sgBooks->Cells(1, 0), G("标题"));
  EXPECT_EQ(w.sgBooks->Cells(2, 0), G("版本"));
  EXPECT_EQ(w.sgBooks->Cells(3, 0), "");
  EXPECT_EQ(w.sgBooks->ColWidth(1), 332);

  // The count takes in "全部" at index 0, so the last item is at items - 1: for cbxND, "高中" at index
  // 3.
  struct Drop {
    QComboBox* box;
    int items;
    const char* last;
  };
  for (const Drop& d : {Drop{w.cbxND, 4, "高中"}, Drop{w.cbxKM, 15, "活动手册"}, Drop{w.cbxCB, 56, "聋校"}}) {
    EXPECT_EQ(d.box->count(), d.items);
    EXPECT_EQ(d.box->currentIndex(), 0);
    EXPECT_EQ(d.box->currentText(), QString::fromUtf8("全部"));
    EXPECT_EQ(d.box->itemText(d.items - 1), QString::fromUtf8(d.last));
    EXPECT_FALSE(d.box->isEditable());
  }
  EXPECT_EQ(w.btnOpen->text(), QString::fromUtf8("打开"));
  EXPECT_EQ(w.btnNext->text(), QString::fromUtf8("下一页"));
  EXPECT_EQ(w.btnNext->property("Tag").toInt(), 1);
  EXPECT_EQ(w.btnPre->text(), QString::fromUtf8("上一页"));
  EXPECT_EQ(w.btnPre->property("Tag").toInt(), -1);
  EXPECT_EQ(w.btnNext->geometry().x(), 697) << "the next-page button stands left of the previous-page one";
  EXPECT_EQ(w.Label1->text(), QString::fromUtf8("年段"));

  EXPECT_EQ(w.moLog->Lines().first(),
            QString::fromUtf8("如果软件下载的PDF提示文件损坏或无法下载，请把链接中/assets_document/替换成/assets/，"
                              "或把/assets/替换成/assets_document/  复制链接到浏览器上下载"));
  ASSERT_EQ(w.StatusBar1->PanelCount(), 5);
  EXPECT_EQ(w.StatusBar1->PanelText(0), QString::fromUtf8("状态"));
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(w.StatusBar1->PanelText(p), QString());
  EXPECT_EQ(w.Logic().CurPage(), 0);
  // The timer is still running, which shows that the checks above saw the window before it loaded
  // its list.
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 1000);
  EXPECT_EQ(w.WebBrowser1, nullptr) << "the browser starts once the list is on screen";
  Shown();
  // WebBrowser1 is null until Shown() has run, so it may be used only from here on. Its first page
  // loads in the background, hence the wait.
  EXPECT_TRUE(Eventually([&] { return w.WebBrowser1->url() == QUrl("about:blank"); }, 5000));
}

TEST_F(MainWindow, EveryControlGoesByItsName) {
  // Needs the window on screen: before that WebBrowser1 is null, and a lookup that found nothing
  // would equal it and pass.
  auto& w = Shown();
  const std::vector<std::pair<const char*, QObject*>> controls = {{"sgBooks", w.sgBooks},
                                                                  {"GroupBox1", w.GroupBox1},
                                                                  {"StatusBar1", w.StatusBar1},
                                                                  {"Timer1", w.Timer1},
                                                                  {"cbxND", w.cbxND},
                                                                  {"Label1", w.Label1},
                                                                  {"cbxKM", w.cbxKM},
                                                                  {"Label2", w.Label2},
                                                                  {"Label3", w.Label3},
                                                                  {"cbxCB", w.cbxCB},
                                                                  {"btnOpen", w.btnOpen},
                                                                  {"btnNext", w.btnNext},
                                                                  {"btnPre", w.btnPre},
                                                                  {"WebBrowser1", w.WebBrowser1},
                                                                  {"moLog", w.moLog}};
  EXPECT_EQ(w.objectName(), "frmMain");
  for (const auto& [name, control] : controls) EXPECT_EQ(w.findChild<QObject*>(name), control) << name;
}

// Draws the text in black on white at a fixed place in an image of fixed size and format, so two
// results are equal exactly when the glyphs' pixels are.
QImage Rendered(const QFont& font, const QString& text) {
  QImage image(80, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 28), text);
  return image;
}

QFont InFace(QFont font, const char* family) {
  // Only the families change. Size and weight stay those of the widget's font, so a difference
  // between two images comes from the face alone.
  font.setFamilies({QString::fromLatin1(family)});
  return font;
}

// 直 and 骨 have distinct Simplified Chinese and Japanese shapes. Whatever
// the locale (C in CI, where fontconfig's fallback picks Japanese faces),
// every font in the window draws them exactly as a Simplified Chinese face
// does, and unlike every Japanese one.
TEST_F(MainWindow, HanCharactersTakeSimplifiedChineseShapesInEveryFont) {
  auto& w = Shown();
  const QString han = QString::fromUtf8("直骨");
  const std::vector<std::pair<const char*, const char*>> faces = {{"Noto Sans CJK SC", "Noto Sans CJK JP"},
                                                                  {"Noto Serif CJK SC", "Noto Serif CJK JP"},
                                                                  {"Noto Sans Mono CJK SC", "Noto Sans Mono CJK JP"}};
  std::set<QString> seen;
  QList<QWidget*> widgets = w.findChildren<QWidget*>();
  // findChildren leaves out the window itself, so its own font is added by hand.
  widgets.prepend(&w);
  for (const QWidget* widget : widgets) {
    const QFont& font = widget->font();
    // Each distinct font is drawn once. The whole family list is part of the key, so fonts that
    // differ only in their fallbacks are both checked.
    if (!seen.insert(font.toString() + font.families().join(QLatin1Char(','))).second) continue;
    const QImage shown = Rendered(font, han);
    bool likeChinese = false;
    for (const auto& [chinese, japanese] : faces) {
      const QImage chineseShape = Rendered(InFace(font, chinese), han);
      const QImage japaneseShape = Rendered(InFace(font, japanese), han);
      // If a face is not installed, both names can fall back to the same one. The comparisons
      // below would then prove nothing, so the test stops here.
      ASSERT_NE(chineseShape, japaneseShape) << chinese << " and " << japanese << " must tell the shapes apart";
      // Matching one of the three Chinese faces is enough, but the font must differ from all three
      // Japanese ones.
      likeChinese = likeChinese || shown == chineseShape;
      EXPECT_NE(shown, japaneseShape) << widget->objectName().toStdString() << " draws Han in " << japanese;
    }
    EXPECT_TRUE(likeChinese) << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " in "
                             << font.toString().toStdString();
  }
  // Keeps the loop from passing after looking at too few fonts.
  EXPECT_GE(seen.size(), 3u) << "the form's, the list's and the status bar's fonts at least";
}

// How many pixels of `area` are not `colour`.
int Differing(const QImage& image, const QRect& area, const QColor& colour) {
  // QRect's right() and bottom() are the last pixels inside it, so both loops include them. A
  // rectangle from topLeft to bottomLeft is thus a column one pixel wide.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) != colour ? 1 : 0;
  return n;
}

// One plain line all round the list, with the cells right inside it.
TEST_F(MainWindow, ListHasOneFlatBorderLine) {
  auto& w = Shown();
  EXPECT_EQ(w.sgBooks->frameWidth(), 1);
  const QImage list = w.sgBooks->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect all = list.rect();
  // The corner pixel gives the line's colour, so the test holds for any colour as long as all four
  // sides share it.
  const QColor line = list.pixelColor(0, 0);
  EXPECT_EQ(Differing(list, QRect(all.topLeft(), all.bottomLeft()), line), 0) << "left line";
  EXPECT_EQ(Differing(list, QRect(all.topRight(), all.bottomRight()), line), 0) << "right line";
  EXPECT_EQ(Differing(list, QRect(all.topLeft(), all.topRight()), line), 0) << "top line";
  EXPECT_EQ(Differing(list, QRect(all.bottomLeft(), all.bottomRight()), line), 0) << "bottom line";
  // An etched frame's second, light line would stand here; column 0's grey
  // does.
  const QRect number = w.sgBooks->CellRect(0, 1);
  // The border takes x = 0 alone, so column 0 must begin at x = 1.
  ASSERT_EQ(number.left(), 1);
  // "#dcdcdc" is 220 in each channel. Both x = 1 and x = 2 are looked at, one pixel below the
  // cell's top.
  EXPECT_EQ(list.pixelColor(1, number.top() + 1).name().toStdString(), "#dcdcdc");
  EXPECT_EQ(list.pixelColor(2, number.top() + 1).name().toStdString(), "#dcdcdc");
}

// Closed, each drop-down list is flat: one plain line round a field of one
// colour. Open, it drops a list below itself whose items are as high as
// their ink needs, at least 12 pixels, so that even the 56 editions stay a
// short scrolling list.
TEST_F(MainWindow, DropDownListsAreFlatWithShortItems) {
  auto& w = Shown();
  for (TDropDownList* box : {w.cbxND, w.cbxKM, w.cbxCB}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QImage closed = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect all = closed.rect();
    const QColor line = closed.pixelColor(0, 0);
    const QColor field = closed.pixelColor(1, 1);
    // With field and line of one colour, the border checks below would pass on a box that has no
    // border.
    EXPECT_NE(field, line);
    EXPECT_EQ(Differing(closed, QRect(all.topLeft(), all.bottomLeft()), line), 0) << "left line";
    EXPECT_EQ(Differing(closed, QRect(all.topRight(), all.bottomRight()), line), 0) << "right line";
    EXPECT_EQ(Differing(closed, QRect(all.topLeft(), all.topRight()), line), 0) << "top line";
    EXPECT_EQ(Differing(closed, QRect(all.bottomLeft(), all.bottomRight()), line), 0) << "bottom line";
    // A shaded field changes colour down its first column or along its
    // first row (up to the arrow).
    EXPECT_EQ(Differing(closed, QRect(1, 1, 1, all.height() - 2), field), 0) << "first column";
    // Starting at x = 1 with a width of all.width() - 20, this leaves the last 19 columns, where
    // the arrow is, unchecked.
    EXPECT_EQ(Differing(closed, QRect(1, 1, all.width() - 20, 1), field), 0) << "first row";

    box->showPopup();
    QAbstractItemView* items = box->view();
    // The popup may appear only after showPopup() has returned, and its items are measured once it
    // is visible.
    EXPECT_TRUE(Eventually([&] { return items->isVisible(); }, 5000));
    const int itemHeight = box->ItemRow().Height;
    EXPECT_GE(itemHeight, 12);
    EXPECT_LE(itemHeight, 16) << "as high as its ink, no line height";
    for (int i = 0; i < box->count(); ++i)
      EXPECT_EQ(items->visualRect(box->model()->index(i, 0)).height(), itemHeight) << i;
    const QWidget* popup = items->window();
    // Below the box, at most sharing its bottom line.
    EXPECT_GE(popup->geometry().top(), box->mapToGlobal(QPoint(0, box->height() - 1)).y());
    // The popup may be as high as maxVisibleItems() rows and 8 pixels more, so a longer list has
    // to scroll.
    EXPECT_LE(popup->height(), box->maxVisibleItems() * itemHeight + 8);
    // The current item, the first, is highlighted: an item's rows of the colour.
    const QImage shown = items->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = items->palette().color(QPalette::Active, QPalette::Highlight);
    int rows = 0;
    // Looks at the last column but one, well away from the start of the text, so that letters
    // don't interrupt the highlight. A count equal to one item's height means exactly one item is
    // highlighted.
    for (int y = 0; y < shown.height(); ++y) rows += shown.pixelColor(shown.width() - 2, y) == highlight ? 1 : 0;
    EXPECT_EQ(rows, itemHeight);
    box->hidePopup();
    // Waits until this popup is gone before the next box opens its own.
    EXPECT_TRUE(Eventually([&] { return !items->isVisible(); }, 5000));
  }
}

TEST_F(MainWindow, DocksTheListLeftAndLetsTheBrowserTakeTheRest) {
  auto& w = Shown();
  for (const int width : {1147, 1400}) {
    w.resize(width, 711);
    // Lets the resize and the layout that follows it take effect before the geometries are read.
    QCoreApplication::processEvents();
    // The heights add up to the window's: 573 for list and browser, 70 for the log, 49 for the
    // group box and 19 for the status bar make 711. Only widths change: the list keeps 673, so the
    // browser gets 474 at 1147 and 727 at 1400.
    EXPECT_EQ(w.sgBooks->geometry(), QRect(0, 0, 673, 573));
    EXPECT_EQ(w.WebBrowser1->geometry(), QRect(673, 0, width - 673, 573));
    EXPECT_EQ(w.moLog->geometry(), QRect(0, 573, width, 70));
    EXPECT_EQ(w.GroupBox1->geometry(), QRect(0, 643, width, 49));
    EXPECT_EQ(w.StatusBar1->geometry(), QRect(0, 692, width, 19));
  }
}

TEST_F(MainWindow, ResizeMovesTheEdgeOfPanelThree) {
  auto& w = Shown();
  for (const int width : {1147, 900, 1600, 400, 200}) {
    w.resize(width, 711);
    QCoreApplication::processEvents();
    // Panel 3 follows the outer width, window frame included, not the client width that resize()
    // sets.
    const int outer = w.frameGeometry().width();
    // Below 500 outer pixels panel 3 is empty and panel 4 follows panel 2.
    EXPECT_EQ(w.StatusBar1->PanelWidth(3), std::max(0, outer - 500)) << width;
    // right() is the last pixel inside the panel, so adding 1 gives the edge where the next panel
    // starts.
    EXPECT_EQ(w.StatusBar1->PanelRect(0).right() + 1, 50);
    EXPECT_EQ(w.StatusBar1->PanelRect(1).right() + 1, 150);
    EXPECT_EQ(w.StatusBar1->PanelRect(2).right() + 1, 350);
    // At an outer width of 1147 panel 3 runs from 350 to 997, which is 647 wide. At 400 the edge
    // would be 250, left of panel 2's end, so it stays at 350.
    EXPECT_EQ(w.StatusBar1->PanelRect(3).right() + 1, std::max(350, outer - 150)) << width;
    // Panel 4 takes what is left of the bar. On a bar narrower than 350 it ends at 350 too and is
    // empty.
    EXPECT_EQ(w.StatusBar1->PanelRect(4).right() + 1, std::max(350, w.StatusBar1->width())) << width;
  }
}

// listed is the number of books expected in the list, which is less than books.size() when an
// empty title comes early.
struct StartCase {
  const char* name;
  std::vector<FixtureBook> books;  // written to books.xl; an empty title ends the list
  int listed;
};

// GoogleTest finds this by argument type and prints the case's name in failure messages. Without
// it the struct would be shown as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartFromCache : public WindowFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartFromCache, ListsTheCachedBooksAboutASecondAfterStart) {
  const StartCase& c = GetParam();
  WriteBooksFile(Folder() / "books.xl", c.books);
  // Replaces the file just written with one of zero bytes, so this case tests an empty file and
  // not a table without books.
  if (c.books.empty()) WriteFileBytes(Folder() / "books.xl", "");
  auto& w = Window();
  // Still blank right after creation, which shows that the cache is read later, when the timer
  // fires, and not while the window is built.
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString());
  EXPECT_TRUE(Eventually([&] { return w.StatusBar1->PanelText(2) == QString::fromUtf8("加载完成"); }, 3000));
  // The timer has stopped, so the load is not repeated every second.
  EXPECT_FALSE(w.Timer1->isActive());
  // Row 0 is the header, so the list has one row more than books.
  EXPECT_EQ(w.sgBooks->RowCount(), c.listed + 1);
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("总数 %1").arg(c.listed));
  EXPECT_EQ(w.Logic().Books().BookCount, c.listed);
  if (c.listed > 0) {
    // List rows count from 1 and the vector from 0, hence the - 1. With nothing listed there is no
    // book to compare, and the index would be negative.
    EXPECT_EQ(w.sgBooks->Cells(1, c.listed), G(c.books[static_cast<std::size_t>(c.listed - 1)].title));
    EXPECT_EQ(w.sgBooks->Cells(2, 1), G(c.books[0].edition));
    EXPECT_EQ(w.sgBooks->Cells(3, c.listed), std::to_string(c.listed));
  }
}

std::vector<FixtureBook> WithEmptyTitleAt(int hole, int n) {
  auto books = NumberedBooks(n);
  // hole counts from 1, as the list does. WithEmptyTitleAt(6, 10) blanks index 5, so five books
  // come before the gap and the four after it are not listed.
  books[static_cast<std::size_t>(hole - 1)].title = "";
  return books;
}

INSTANTIATE_TEST_SUITE_P(Caches, StartFromCache,
                         ::testing::Values(StartCase{"EmptyFile", {}, 0},
                                           StartCase{"ThreeThousandBooks", NumberedBooks(3000), 3000},
                                           StartCase{"EmptyTitleMidTable", WithEmptyTitleAt(6, 10), 5}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainWindow, PickingAnItemFiltersTheWholeTable) {
  WriteBooksFile(Folder() / "books.xl", {{"数学一年级上册", "人教版"},
                                         {"语文七年级下册", "统编版"},
                                         {"数学八年级上册", "北师大版"},
                                         {"数学九年级下册", "北师大版"}});
  auto& w = Started();
  ASSERT_EQ(w.sgBooks->RowCount(), 5);

  // The user picks "初中" with the keyboard, as from the closed list.
  w.cbxND->setFocus();
  // Each Down moves the closed box one item on: from "全部" to "小学", then to "初中".
  QTest::keyClick(w.cbxND, Qt::Key_Down);
  QTest::keyClick(w.cbxND, Qt::Key_Down);
  ASSERT_EQ(w.cbxND->currentText(), QString::fromUtf8("初中"));
  EXPECT_EQ(w.sgBooks->RowCount(), 4);
  // Column 3 keeps the book's number in the whole table. Books 2, 3 and 4 pass, so row 1 shows "2"
  // and row 3 shows "4".
  EXPECT_EQ(w.sgBooks->Cells(3, 1), "2");
  EXPECT_EQ(w.sgBooks->Cells(3, 3), "4");
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("当前 3"));

  w.cbxKM->setFocus();
  QTest::keyClick(w.cbxKM, Qt::Key_Down);
  QTest::keyClick(w.cbxKM, Qt::Key_Down);  // 数学
  // Both filters apply together: of the three "初中" books, 3 and 4 are "数学", which with the header
  // makes three rows.
  EXPECT_EQ(w.sgBooks->RowCount(), 3);
  EXPECT_EQ(w.sgBooks->Cells(1, 1), G("数学八年级上册"));
  EXPECT_EQ(w.sgBooks->Cells(3, 1), "3");
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("当前 2"));
}

TEST_F(MainWindow, FilterKeepsOrClampsTheCurrentRowAndPreviewsNothing) {
  std::vector<FixtureBook> books;
  for (int k = 1; k <= 40; ++k) books.push_back({(k % 2 ? "语文 " : "数学 ") + std::to_string(k), "人教版"});
  // Indexes 19, 21 and 23 are books 20, 22 and 24, which were "数学". They become "语文" books, and
  // the only ones whose title has a grade.
  books[19].title = "语文一年级";
  books[21].title = "语文二年级";
  books[23].title = "语文三年级";
  WriteBooksFile(Folder() / "books.xl", books);
  auto& w = Started();
  ASSERT_EQ(w.sgBooks->RowCount(), 41);
  w.sgBooks->SetRow(5);

  w.cbxKM->setFocus();
  QTest::keyClick(w.cbxKM, Qt::Key_Down);  // 语文: the 20 odd books and three more
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("当前 23"));
  EXPECT_EQ(w.sgBooks->Row(), 5) << "the list still reaches row 5";
  // The odd books come first, so rows 1 to 5 hold books 1, 3, 5, 7 and 9.
  EXPECT_EQ(w.sgBooks->Cells(3, 5), "9") << "which now holds another book";

  w.cbxND->setFocus();
  QTest::keyClick(w.cbxND, Qt::Key_Down);  // 小学: the three with a grade
  EXPECT_EQ(w.sgBooks->RowCount(), 4);
  // Row 5 no longer exists in a list of three books, so the current row goes to the last one left.
  EXPECT_EQ(w.sgBooks->Row(), 3) << "moved to the last row";

  QTest::keyClick(w.cbxND, Qt::Key_Down);  // 初中: none
  EXPECT_EQ(w.sgBooks->RowCount(), 1);
  EXPECT_EQ(w.sgBooks->Row(), 0) << "the header row when nothing passed";

  QTest::keyClick(w.cbxND, Qt::Key_Up);
  QTest::keyClick(w.cbxND, Qt::Key_Up);  // 全部 again
  // Back to the 23 "语文" books and the header, as cbxKM still filters.
  EXPECT_EQ(w.sgBooks->RowCount(), 24);
  EXPECT_EQ(w.Logic().CurPage(), 0) << "no preview follows a filter";
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("加载完成"));
  EXPECT_EQ(w.WebBrowser1, nullptr) << "the browser was never asked to show a page";
}

TEST_F(MainWindow, CloseSavesTheTableWhenRowOneHoldsATitle) {
  WriteBooksFile(Folder() / "books.xl", NumberedBooks(3));
  auto& w = Started();
  ASSERT_EQ(w.sgBooks->RowCount(), 4);
  // With the file gone, a books.xl found after the close can only have been written by it.
  std::filesystem::remove(Folder() / "books.xl");
  // A filter that lists nothing leaves row 1's texts in the cell store.
  w.cbxND->setFocus();
  // "小学" matches none of the numbered titles, so only the header row is left.
  QTest::keyClick(w.cbxND, Qt::Key_Down);
  ASSERT_EQ(w.sgBooks->RowCount(), 1);

  EXPECT_TRUE(w.close());
  // The whole table of 3000 records of 350 bytes is written, whatever the filter lists and though
  // only three books are in it.
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl"), 1050000u);
}

TEST_F(MainWindow, FailedSaveShowsTheErrorAndKeepsTheWindowOpen) {
  WriteBooksFile(Folder() / "books.xl", NumberedBooks(3));
  auto& w = Started();
  ASSERT_EQ(w.sgBooks->RowCount(), 4);
  // Shown first, so that isVisible() below can tell a refused close from a window that was never
  // on screen.
  w.show();
  std::filesystem::remove_all(Folder());
  WriteFileBytes(Folder(), "");  // a file where the folder was: nowhere to save to

  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  // One failed save reports one error, a pair of title and text. The text must name the file that
  // could not be written.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].first, QString::fromUtf8("澄页电子教科书下载"));
  EXPECT_TRUE(Errors()[0].second.contains(QString::fromStdString((Folder() / "books.xl").string())));
  EXPECT_TRUE(Errors()[0].second.endsWith(QLatin1Char('.')));

  // Only the blocking file is removed and the folder is not put back, so the second close has to
  // create it before it can save.
  std::filesystem::remove(Folder());
  EXPECT_TRUE(w.close()) << "the next close tries again";
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl"), 1050000u);
}

TEST_F(MainWindow, RefusesEveryNewWindowThePageAsksFor) {
  auto& w = Shown();
  // The cast succeeds only if the window gave its browser a page of its own class, whose
  // OnNewWindow is used below.
  auto* page = dynamic_cast<TSilentWebPage*>(w.WebBrowser1->page());
  ASSERT_NE(page, nullptr);
  int asked = 0;
  // Keeps the window's own handler and wraps it. The wrapper counts the requests and passes them
  // on, so the refusal checked is the window's, not the test's.
  auto refuse = page->OnNewWindow;
  page->OnNewWindow = [&](bool& cancel) {
    ++asked;
    refuse(cancel);
    EXPECT_TRUE(cancel);
  };
  // The spy must exist before setHtml(), or a quick loadFinished could be missed and wait() would
  // time out.
  QSignalSpy loaded(w.WebBrowser1, &QWebEngineView::loadFinished);
  w.WebBrowser1->setHtml("<p>page</p>", QUrl("about:blank"));
  ASSERT_TRUE(loaded.wait(10000));
  // Counted before the script runs, so that a page created for the popup would show up as one more
  // at the end.
  const int pages = static_cast<int>(w.findChildren<QWebEnginePage*>().size());

  w.WebBrowser1->page()->runJavaScript("window.open('https://127.0.0.1:1/popup'); 1");
  EXPECT_TRUE(Eventually([&] { return asked == 1; }, 10000));
  // Whatever the refused request could still have started has reached the
  // window once a later script has come back from the page.
  bool answered = false;
  w.WebBrowser1->page()->runJavaScript("2", [&](const QVariant&) { answered = true; });
  EXPECT_TRUE(Eventually([&] { return answered; }, 10000));
  // Delivers events still queued for the window's objects, so that anything they would create or
  // change is there before the final checks.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(w.WebBrowser1->url(), QUrl("about:blank"));
  EXPECT_EQ(static_cast<int>(w.findChildren<QWebEnginePage*>().size()), pages);
  EXPECT_EQ(QApplication::topLevelWidgets().count(&w), 1);
}

}  // namespace
