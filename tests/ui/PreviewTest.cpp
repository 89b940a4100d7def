#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "catalogue/Preview.h"
#include "support/BooksFixture.h"
#include "support/Eventually.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/WindowFixture.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

class Preview : public WindowFixture {
 protected:
  // Twelve books; book k's pages lie in https://pages.test/k/ and book 12's
  // address tries to break out of the attribute.
  TfrmMain& Loaded() {
    auto books = NumberedBooks(12);
    for (int k = 1; k <= 12; ++k)
      books[static_cast<std::size_t>(k - 1)].previewPath = "https://pages.test/" + std::to_string(k) + "/";
    books[11].previewPath = kHostile;
    WriteBooksFile(Folder() / "books.xl", books);
    Shown();
    auto& w = Started();
    EXPECT_EQ(w.sgBooks->RowCount(), 13);
    return w;
  }

  void ClickRow(int row, int column = 1) {
    auto& w = Window();
    const QRect cell = w.sgBooks->CellRect(column, row);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(w.sgBooks->childAt(cell.center()), Qt::LeftButton, {},
                      w.sgBooks->childAt(cell.center())->mapFrom(w.sgBooks, cell.center()));
  }

  // The img elements the browser shows, as its own DOM sees them.
  QString ImageSources() {
    QString result;
    bool done = false;
    Window().WebBrowser1->page()->runJavaScript(
        "Array.from(document.body ? document.body.children : []).map(e => e.tagName + ' ' + "
        "e.getAttribute('src')).join('|')",
        [&](const QVariant& v) {
          result = v.toString();
          done = true;
        });
    EXPECT_TRUE(Eventually([&] { return done; }, 10000)) << "the page never answered";
    return result;
  }

  QString Panel(int p) { return Window().StatusBar1->PanelText(p); }

  static constexpr const char* kHostile = "https://pages.test/12/\"><script>document.title='x'</script>/";
};

TEST_F(Preview, ClickOnABookShowsItsFirstPage) {
  auto& w = Loaded();
  w.StatusBar1->SetPanelText(4, "大小 1,234");
  QSignalSpy loaded(w.WebBrowser1, &QWebEngineView::loadFinished);
  ClickRow(12);
  EXPECT_EQ(w.Logic().CurPage(), 1);
  EXPECT_EQ(Panel(2), QString::fromUtf8("课本 12"));
  EXPECT_EQ(Panel(3), QString::fromUtf8("北师大版 - 1.jpg"));
  EXPECT_EQ(Panel(4), QString());
  ASSERT_TRUE(loaded.wait(10000));
  // One element, whose address is exactly the stored one: the quote and the
  // angle brackets stayed inside the attribute.
  EXPECT_EQ(ImageSources(), QString("IMG ") + kHostile + "1.jpg");
}

TEST_F(Preview, PageButtonsStepThroughThePages) {
  auto& w = Loaded();
  ClickRow(3);
  for (int i = 0; i < 3; ++i) QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 4);
  EXPECT_EQ(Panel(3), QString::fromUtf8("人教版 - 4.jpg"));
  EXPECT_TRUE(Eventually([&] { return ImageSources() == QString("IMG https://pages.test/3/4.jpg"); }, 10000));

  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 1);
  w.StatusBar1->SetPanelText(3, "");
  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 1) << "no page below the first";
  EXPECT_EQ(Panel(3), QString::fromUtf8("人教版 - 1.jpg")) << "and it is written again";

  for (int i = 0; i < 2; ++i) QTest::mouseClick(w.btnNext, Qt::LeftButton);
  ClickRow(3);
  EXPECT_EQ(w.Logic().CurPage(), 1) << "a click on the row shown goes back to page 1";
}

TEST_F(Preview, NextBeforeAnyPreviewShowsPageOneAndKeepsTheTitlePanel) {
  auto& w = Loaded();
  w.sgBooks->SetRow(2);
  QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 1);
  EXPECT_EQ(Panel(3), QString::fromUtf8("北师大版 - 1.jpg"));
  EXPECT_EQ(Panel(2), QString::fromUtf8("加载完成"));
}

// 上一页 before any preview shows page 1 but leaves the number at 0, so that
// 下一页 then shows page 1 as well, not page 2.
TEST_F(Preview, PreviousBeforeAnyPreviewShowsPageOneAndLeavesTheNumber) {
  auto& w = Loaded();
  w.sgBooks->SetRow(2);
  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 0);
  EXPECT_EQ(Panel(3), QString::fromUtf8("北师大版 - 1.jpg"));
  EXPECT_TRUE(Eventually([&] { return ImageSources() == "IMG https://pages.test/2/1.jpg"; }, 10000));
  QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 1);
  EXPECT_EQ(Panel(3), QString::fromUtf8("北师大版 - 1.jpg"));
}

TEST_F(Preview, OnlyAPressOnABookOrAKeyboardMovePreviews) {
  auto& w = Loaded();
  ClickRow(4, 0);  // the row numbers
  EXPECT_EQ(w.Logic().CurPage(), 0);
  ClickRow(0);  // the header
  EXPECT_EQ(w.Logic().CurPage(), 0);

  ClickRow(4, 2);
  EXPECT_EQ(Panel(2), QString::fromUtf8("课本 4"));
  w.sgBooks->setFocus();
  QTest::keyClick(w.sgBooks, Qt::Key_Down);
  EXPECT_EQ(Panel(2), QString::fromUtf8("课本 5"));
  EXPECT_EQ(w.sgBooks->Row(), 5);
}

// The real engine loads the real page image from the sample service.
TEST_F(Preview, ThePageImageAppearsInTheBrowser) {
  const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
  WriteBooksFile(Folder() / "books.xl",
                 {{"数学一年级上册", "人教版", "b1", "http://" + service.plainHost + "/preview/b1/"}});
  Shown();
  auto& w = Started();
  ASSERT_EQ(w.sgBooks->RowCount(), 2);
  ClickRow(1);
  QTest::mouseClick(w.btnNext, Qt::LeftButton);  // page 2: blue (30, 90, 200)

  auto blueShown = [&] {
    const QImage shot = w.WebBrowser1->grab().toImage();
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - 30) < 8 && std::abs(c.green() - 90) < 8 && std::abs(c.blue() - 200) < 8) return true;
      }
    return false;
  };
  EXPECT_TRUE(Eventually([&] { return blueShown(); }, 15000));
}

}  // namespace
