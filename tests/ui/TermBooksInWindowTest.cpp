// A term's books as the window shows them: ticks by real presses on the
// boxes, the menu's count, the find line's keys and typed Chinese, and the
// list's context menu with its shortcuts. What the commands do is the
// window layer's (tests/window).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "catalogue/Download.h"
#include "support/BooksFixture.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "ui/BookListMenu.h"
#include "ui/DropDownList.h"
#include "ui/FindLine.h"
#include "ui/LogMemo.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TermBooks : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    service_ = SampleService::Load(SAMPLE_SERVICE_DIR);
    settings_.Window.ResourceHost = service_.host;
    settings_.Window.Fetch.ExtraCaBundle = service_.caBundle;
    settings_.Window.Retry.Delays = {10ms, 20ms, 40ms};
    settings_.Desktop.ShowInFileManager = [this](const fs::path& file) {
      shown_.push_back(file);
      return fileManager_;
    };
  }

  TfrmMain& Loaded(const std::vector<FixtureBook>& books) {
    WriteBooksFile(Folder() / "books.xl", books);
    return Started();
  }

  // On screen and active: shortcuts go to the active window only.
  TfrmMain& Active(const std::vector<FixtureBook>& books) {
    auto& w = Loaded(books);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }

  // A press of the left button on row `row`'s box in column 0, as a user
  // makes it.
  void ClickBox(int row) {
    TStringGrid& grid = *Window().sgBooks;
    const QRect cell = grid.CellRect(0, row);
    ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on screen";
    const QPoint box(7, cell.center().y());
    QWidget* target = grid.childAt(box);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, box));
  }
  // Chinese text as an input method hands it over: committed whole.
  static void Type(QLineEdit* line, const char* utf8) {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(utf8));
    QApplication::sendEvent(line, &commit);
  }
  bool BoxTicked(int row) { return Window().sgBooks->OnGetCallChecked(row); }
  void Pick(QComboBox* box, int item) {
    box->setCurrentIndex(item);
    emit box->activated(item);
  }
  fs::path Local(const std::string& title, const std::string& edition) const {
    return Folder() / "assets" / (title + "_" + edition + ".pdf");
  }
  QString Url(const std::string& id) const { return QString::fromStdString(PdfUrl(service_.host, id)); }

  SampleService service_;
  std::vector<fs::path> shown_;
  bool fileManager_ = false;
};

const std::vector<FixtureBook> kTerm = {
    {"数学三年级上册", "人教版", "m3a"}, {"数学三年级下册", "人教版", "m3b"}, {"语文三年级上册", "统编版", "y3a"},
    {"数学七年级上册", "人教版", "m7a"}, {"数学四年级上册", "人教版", "m4a"},
};

// Ticks belong to books: a filter that lists other rows shows them where
// their books are, and the menu counts those it hides.
TEST_F(TermBooks, TicksStayWithTheirBooksAcrossFiltersAndTheMenuCountsHiddenOnes) {
  auto& w = Loaded(kTerm);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ClickBox(2);
  ClickBox(4);
  EXPECT_TRUE(BoxTicked(2));
  EXPECT_TRUE(BoxTicked(4));
  EXPECT_FALSE(BoxTicked(1));
  EXPECT_EQ(w.sgBooks->Row(), 1) << "a box's press leaves the current row";

  Pick(w.cbxND, 2);  // 初中: only 数学七年级上册, in row 1
  ASSERT_EQ(w.sgBooks->RowCount(), 2);
  EXPECT_TRUE(BoxTicked(1));
  ClickBox(1);  // off again
  EXPECT_FALSE(BoxTicked(1));

  QString menuCount;
  QTimer::singleShot(0, &w, [&] {
    menuCount = w.pmBooks->acTickedCount->text();
    w.pmBooks->close();
  });
  w.sgBooksContextMenu(w.sgBooks->visualRect(w.sgBooks->model()->index(0, 0)).center());
  EXPECT_EQ(menuCount, QString::fromUtf8("已勾选 1 本（1 本不在列表中）"));

  Pick(w.cbxND, 0);
  EXPECT_EQ(w.Logic().Ticks().TickedRecords(w.Logic().Books()), std::vector<int>{2});
  EXPECT_TRUE(BoxTicked(2));
  EXPECT_FALSE(BoxTicked(4));
}

// Ctrl+F opens the find line; GBK text typed there jumps to the books whose
// title holds it, within the filter's rows; Return goes on, Esc closes.
TEST_F(TermBooks, TheFindLineJumpsBetweenTitlesWithinTheFilter) {
  auto& w = Active(kTerm);
  Pick(w.cbxKM, 2);  // 数学: rows 1 三上, 2 三下, 3 七上, 4 四上
  ASSERT_EQ(w.sgBooks->RowCount(), 5);
  w.sgBooks->setFocus();
  w.sgBooks->SetRow(2);
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(w.pnFind->isVisible());
  EXPECT_TRUE(w.pnFind->edFind->hasFocus());
  Type(w.pnFind->edFind, "上册");
  EXPECT_EQ(w.sgBooks->Row(), 3);
  EXPECT_EQ(w.pnFind->lbFound->text(), QStringLiteral("2/3"));
  QTest::keyClick(w.pnFind->edFind, Qt::Key_Return);
  EXPECT_EQ(w.sgBooks->Row(), 4);
  QTest::keyClick(w.pnFind->edFind, Qt::Key_Return);
  EXPECT_EQ(w.sgBooks->Row(), 1) << "round to the first";
  w.pnFind->edFind->clear();
  Type(w.pnFind->edFind, "三年级");
  EXPECT_EQ(w.sgBooks->Row(), 1);
  QTest::keyClick(&w, Qt::Key_F3);
  EXPECT_EQ(w.sgBooks->Row(), 2);
  QTest::keyClick(w.pnFind->edFind, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(w.sgBooks->Row(), 1);
  w.pnFind->edFind->clear();
  Type(w.pnFind->edFind, "语文");  // a title outside the filter
  EXPECT_EQ(w.pnFind->lbFound->text(), QString::fromUtf8("没有找到"));
  EXPECT_EQ(w.sgBooks->Row(), 1);
  QTest::keyClick(w.pnFind->edFind, Qt::Key_Escape);
  EXPECT_FALSE(w.pnFind->isVisible());
  EXPECT_TRUE(w.sgBooks->hasFocus());
  EXPECT_EQ(w.sgBooks->RowCount(), 5) << "the filter's rows stay";
}

// The menu holds every command with its shortcut; the keys work in the
// list: Space ticks the current row, Ctrl+A all listed, Ctrl+Shift+A none;
// Ctrl+C copies the address; Ctrl+E opens the folder with the book selected
// where a file manager can, else the folder.
TEST_F(TermBooks, TheContextMenuAndItsShortcuts) {
  auto& w = Active(kTerm);
  QStringList entries;
  for (const QAction* action : w.pmBooks->actions())
    if (!action->isSeparator() && action != w.pmBooks->acTickedCount)
      entries << action->text() + QLatin1Char('\t') + action->shortcut().toString();
  EXPECT_EQ(
      entries,
      (QStringList{QString::fromUtf8("勾选/取消勾选这本书\tSpace"), QString::fromUtf8("勾选列表中的全部书\tCtrl+A"),
                   QString::fromUtf8("清除全部勾选\tCtrl+Shift+A"),
                   QString::fromUtf8("打开（有勾选时下载勾选的书）\tCtrl+O"), QString::fromUtf8("查找书名\tCtrl+F"),
                   QString::fromUtf8("查找下一本\tF3"), QString::fromUtf8("查找上一本\tShift+F3"),
                   QString::fromUtf8("打开书籍文件夹\tCtrl+E"), QString::fromUtf8("复制下载地址\tCtrl+C"),
                   QString::fromUtf8("更新书目\tF5")}));

  w.sgBooks->setFocus();
  w.sgBooks->SetRow(2);
  QTest::keyClick(w.sgBooks, Qt::Key_Space);
  EXPECT_EQ(w.Logic().Ticks().TickedRecords(w.Logic().Books()), std::vector<int>{2});
  QTest::keyClick(w.sgBooks, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(w.Logic().Ticks().Count(), kTerm.size());
  QTest::keyClick(w.sgBooks, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.Logic().Ticks().Count(), 0u);
  QTest::keyClick(w.sgBooks, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Url("m3b"));

  // From the menu, on the row under the pointer, not the current one.
  QTimer::singleShot(0, &w, [&] {
    w.pmBooks->acCopyAddress->trigger();
    w.pmBooks->close();
  });
  w.sgBooksContextMenu(w.sgBooks->visualRect(w.sgBooks->model()->index(3, 0)).center());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Url("m7a"));
  EXPECT_EQ(w.sgBooks->Row(), 2);

  QTest::keyClick(w.sgBooks, Qt::Key_E, Qt::ControlModifier);  // no file yet: the folder
  EXPECT_EQ(Opened(), std::vector<fs::path>{Folder() / "assets"});
  EXPECT_TRUE(shown_.empty());
  WriteFileBytes(Local("数学三年级下册", "人教版"), "a book");
  fileManager_ = true;
  QTest::keyClick(w.sgBooks, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(shown_, std::vector<fs::path>{Local("数学三年级下册", "人教版")});
  EXPECT_EQ(Opened().size(), 1u);
  fileManager_ = false;
  QTest::keyClick(w.sgBooks, Qt::Key_E, Qt::ControlModifier);  // no file manager that selects: the folder
  EXPECT_EQ(Opened().size(), 2u);
}

}  // namespace
