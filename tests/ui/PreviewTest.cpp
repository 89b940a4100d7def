#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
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
  // Twelve books; book k's pages lie in Pages() + "k/" and book 12's
  // address tries to break out of the attribute.
  TfrmMain& Loaded() {
    auto books = NumberedBooks(12);
    for (int k = 1; k <= 12; ++k)
      books[static_cast<std::size_t>(k - 1)].previewPath = Pages() + std::to_string(k) + "/";
    books[11].previewPath = Hostile();
    WriteBooksFile(Folder() / "books.xl", books);
    Shown();
    auto& w = Started();
    EXPECT_EQ(w.sgBooks->RowCount(), 13);
    return w;
  }

  // The header row, column 0 and the data cells are separate child widgets of the grid, so the
  // click goes to the child under the cell's centre, with the point mapped into that child's
  // coordinates. A failed assertion here ends this helper, not the calling test.
  void ClickRow(int row, int column = 1) {
    auto& w = Window();
    const QRect cell = w.sgBooks->CellRect(column, row);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(w.sgBooks->childAt(cell.center()), Qt::LeftButton, {},
                      w.sgBooks->childAt(cell.center())->mapFrom(w.sgBooks, cell.center()));
  }

  // The img elements the browser shows, as its own DOM sees them.
  QString ImageSources() {
    // The script's answer arrives later through the callback. Elements are joined with '|', so
    // comparing with a single "IMG address" also fails when the body holds a second element. After
    // a timeout the result is still empty.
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

  // One book, whose pages the sample service serves over plain HTTP.
  TfrmMain& SampleBook() {
    const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
    WriteBooksFile(Folder() / "books.xl",
                   {{"数学一年级上册", "人教版", "b1", "http://" + service.plainHost + "/preview/b1/"}});
    Shown();
    return Started();
  }

  // The text of the document the browser shows.
  QString BodyText() {
    QString text;
    bool done = false;
    Window().WebBrowser1->page()->runJavaScript("document.body ? document.body.innerText : ''", [&](const QVariant& v) {
      text = v.toString();
      done = true;
    });
    EXPECT_TRUE(Eventually([&] { return done; }, 10000)) << "the page never answered";
    return text;
  }

  // Whether the browser shows a page of `colour` (JPEG keeps it within a
  // few units).
  bool ShowsColour(const QColor& colour) {
    const QImage shot = Window().WebBrowser1->grab().toImage();
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
            std::abs(c.blue() - colour.blue()) < 8)
          return true;
      }
    return false;
  }

  // A server that takes every request and never answers: the page written
  // stays as it is, its image still on the way, while the test looks at it
  // (a page that fails says so instead).
  std::string Pages() {
    if (!silent_.isListening()) EXPECT_TRUE(silent_.listen(QHostAddress::LocalHost));
    return "http://127.0.0.1:" + std::to_string(silent_.serverPort()) + "/";
  }
  std::string Hostile() { return Pages() + "12/\"><script>document.title='x'</script>/"; }

  QTcpServer silent_;
};

TEST_F(Preview, ClickOnABookShowsItsFirstPage) {
  auto& w = Loaded();
  w.StatusBar1->SetPanelText(4, "大小 1,234");
  ClickRow(12);
  EXPECT_EQ(w.Logic().CurPage(), 1);
  EXPECT_EQ(Panel(2), QString::fromUtf8("课本 12"));
  EXPECT_EQ(Panel(3), QString::fromUtf8("北师大版 - 1.jpg"));
  EXPECT_EQ(Panel(4), QString());
  // One element, whose address is exactly the stored one: the quote and the
  // angle brackets stayed inside the attribute.
  EXPECT_TRUE(Eventually([&] { return ImageSources() == QString::fromStdString("IMG " + Hostile() + "1.jpg"); }, 10000))
      << ImageSources().toStdString();
}

TEST_F(Preview, PageButtonsStepThroughThePages) {
  auto& w = Loaded();
  ClickRow(3);
  for (int i = 0; i < 3; ++i) QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(w.Logic().CurPage(), 4);
  EXPECT_EQ(Panel(3), QString::fromUtf8("人教版 - 4.jpg"));
  EXPECT_TRUE(
      Eventually([&] { return ImageSources() == QString::fromStdString("IMG " + Pages() + "3/4.jpg"); }, 10000));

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
  auto& w = SampleBook();
  ASSERT_EQ(w.sgBooks->RowCount(), 2);
  ClickRow(1);
  QTest::mouseClick(w.btnNext, Qt::LeftButton);  // page 2: blue (30, 90, 200)
  EXPECT_TRUE(Eventually([&] { return ShowsColour(QColor(30, 90, 200)); }, 15000));
}

const QString kPageFailed = QString::fromUtf8("无法显示这一页");

// Past the book's last page (the sample service has eight) the preview says
// that the page cannot be shown, where the page would be; the page before
// shows again.
TEST_F(Preview, APagePastTheLastSaysItCannotBeShown) {
  auto& w = SampleBook();
  ClickRow(1);
  EXPECT_TRUE(Eventually([&] { return ShowsColour(QColor(200, 30, 30)); }, 15000)) << "page 1";
  for (int page = 2; page <= 9; ++page) QTest::mouseClick(w.btnNext, Qt::LeftButton);
  EXPECT_EQ(Panel(3), QString::fromUtf8("人教版 - 9.jpg"));
  EXPECT_TRUE(Eventually([&] { return BodyText() == kPageFailed; }, 15000));
  // In the pane's middle, as text.
  const QImage shot = w.WebBrowser1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect middle(shot.width() / 4, shot.height() * 2 / 5, shot.width() / 2, shot.height() / 5);
  int ink = 0;
  for (int y = middle.top(); y <= middle.bottom(); ++y)
    for (int x = middle.left(); x <= middle.right(); ++x) ink += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(ink, 50);

  QTest::mouseClick(w.btnPre, Qt::LeftButton);
  EXPECT_TRUE(Eventually([&] { return ShowsColour(QColor(110, 80, 40)); }, 15000)) << "page 8";
  EXPECT_EQ(BodyText(), QString());
}

struct Unreachable {
  const char* name;
  // The preview folder, from the running sample service.
  std::string (*folder)(const SampleService&);
};

void PrintTo(const Unreachable& c, std::ostream* os) { *os << c.name; }

class PreviewFromNowhere : public Preview, public ::testing::WithParamInterface<Unreachable> {};

// A page from a server the browser does not trust, or from a service that
// has stopped, says the same.
TEST_P(PreviewFromNowhere, SaysThePageCannotBeShown) {
  const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
  WriteBooksFile(Folder() / "books.xl", {{"数学一年级上册", "人教版", "b1", GetParam().folder(service)}});
  Shown();
  Started();
  ClickRow(1);
  EXPECT_TRUE(Eventually([&] { return BodyText() == kPageFailed; }, 15000));
}

INSTANTIATE_TEST_SUITE_P(Servers, PreviewFromNowhere,
                         ::testing::Values(
                             // Its certificate comes from the sample service's own authority,
                             // which only the program's own fetches trust.
                             Unreachable{"UntrustedCertificate",
                                         [](const SampleService& s) { return "https://" + s.host + "/preview/b1/"; }},
                             // Nothing listens on port 1.
                             Unreachable{
                                 "StoppedService",
                                 [](const SampleService&) { return std::string("http://127.0.0.1:1/preview/b1/"); }}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
