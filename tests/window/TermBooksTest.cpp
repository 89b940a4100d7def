// A term's books: ticks kept by book across filters and counted by the
// context menu, the ticked books downloaded together from the sample
// service, the books already there marked, a title found from the find
// line, and the menu's desktop commands.
#include <gtest/gtest.h>

#include "catalogue/Download.h"
#include "support/BookWindowFixture.h"
#include "support/Gbk.h"
#include "window/WindowTexts.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WindowTermBooks : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    service_ = UseSampleService();
    settings_.Retry.Delays = {10ms, 20ms, 40ms};
  }

  std::string Pdf() const { return ReadFileBytes(service_.www / "edu_product/esp/default.pdf"); }
  std::string Url(const std::string& id) const { return PdfUrl(service_.host, id); }
  bool PanelTwoShowed(const std::string& text) {
    const std::vector<std::string> history = View().PanelHistory(2);
    return std::find(history.begin(), history.end(), text) != history.end();
  }

  SampleService service_;
};

const std::vector<FixtureBook> kTerm = {
    {"数学三年级上册", "人教版", "m3a"}, {"数学三年级下册", "人教版", "m3b"}, {"语文三年级上册", "统编版", "y3a"},
    {"数学七年级上册", "人教版", "m7a"}, {"数学四年级上册", "人教版", "m4a"},
};

constexpr TRgb kGreen{0, 128, 0};

// Ticks belong to books: a filter that lists other rows shows them where
// their books are, and the menu counts those it hides.
TEST_F(WindowTermBooks, TicksStayWithTheirBooksAcrossFiltersAndTheMenuCountsHiddenOnes) {
  auto& w = Loaded(kTerm);
  EXPECT_EQ(w.MenuFor(std::nullopt).TickedCount, "已勾选 0 本");
  EXPECT_FALSE(w.MenuFor(std::nullopt).HasTicks);
  const int repaints = View().listRepaints;
  w.ToggleTick(2);
  w.ToggleTick(4);
  w.ToggleTick(0);   // the header
  w.ToggleTick(40);  // past the list
  EXPECT_EQ(View().listRepaints, repaints + 2) << "each tick repaints the list";
  for (int row = 0; row <= 6; ++row) EXPECT_EQ(w.RowTicked(row), row == 2 || row == 4) << row;
  EXPECT_EQ(View().currentRow, 1) << "a tick leaves the current row";
  EXPECT_EQ(w.MenuFor(std::nullopt).TickedCount, "已勾选 2 本");

  View().picks.Stage = 2;  // 初中: only 数学七年级上册, in row 1
  w.cbxNDClick();
  ASSERT_EQ(View().rowCount, 2);
  EXPECT_TRUE(w.RowTicked(1));
  w.ToggleTick(1);  // off again
  EXPECT_FALSE(w.RowTicked(1));

  struct Menu {
    const char* name;
    std::optional<int> pressed;
    int row;
    bool hasBook;
  };
  for (const Menu m : {Menu{"on row 1", 1, 1, true}, Menu{"on no row", std::nullopt, 1, true},
                       Menu{"on the header", 0, 1, true}, Menu{"below the list", 5, 5, false}}) {
    SCOPED_TRACE(m.name);
    const TBookMenu menu = w.MenuFor(m.pressed);
    EXPECT_EQ(menu.Row, m.row);
    EXPECT_EQ(menu.HasBook, m.hasBook);
    EXPECT_TRUE(menu.HasTicks);
    EXPECT_EQ(menu.TickedCount, "已勾选 1 本（1 本不在列表中）");
  }

  View().picks.Stage = 0;
  w.cbxNDClick();
  EXPECT_EQ(w.Ticks().TickedRecords(w.Books()), std::vector<int>{2});
  EXPECT_TRUE(w.RowTicked(2));
  EXPECT_FALSE(w.RowTicked(4));
  EXPECT_EQ(w.MenuFor(std::nullopt).TickedCount, "已勾选 1 本");

  // Every listed book, then none; a filter narrows "every".
  View().picks.Subject = 2;  // 数学: four of the five
  w.cbxNDClick();
  w.TickAllListed();
  EXPECT_EQ(w.Ticks().TickedRecords(w.Books()), (std::vector<int>{1, 2, 4, 5}));
  w.ClearTicks();
  EXPECT_EQ(w.Ticks().Count(), 0u);
  EXPECT_FALSE(w.MenuFor(1).HasTicks);
}

// 打开 with ticks: the ticked books not yet there, a few at a time; a book
// the service lacks fails and keeps its tick; the others arrive whole,
// their ticks go, their titles turn green, and the folder opens once.
TEST_F(WindowTermBooks, TickedBooksDownloadTogetherAndOneThatFailsKeepsItsTick) {
  auto& w = Loaded({{"数学三年级上册", "人教版", "m3a"},
                    {"不存在的书", "人教版", "missing"},
                    {"语文三年级上册", "统编版", "y3a"},
                    {"英语三年级上册", "人教版", "e3a"},
                    {"科学三年级上册", "人教版", "s3a"}});
  fs::create_directories(Books());
  WriteFileBytes(Local("英语三年级上册", "人教版"), "already here");
  w.RefreshMarks();
  EXPECT_TRUE(w.InFolder(4));
  for (const int row : {1, 2, 3, 4}) w.ToggleTick(row);
  const std::string hint = View().log.front();

  w.btnOpenClick();

  EXPECT_TRUE(ReadFileBytes(Local("数学三年级上册", "人教版")) == Pdf());
  EXPECT_TRUE(ReadFileBytes(Local("语文三年级上册", "统编版")) == Pdf());
  EXPECT_EQ(ReadFileBytes(Local("英语三年级上册", "人教版")), "already here");
  EXPECT_FALSE(fs::exists(Local("不存在的书", "人教版")));
  EXPECT_FALSE(fs::exists(Local("科学三年级上册", "人教版"))) << "an unticked book came along";
  EXPECT_EQ(Panel(2), "完成2本，失败1本：服务器答复 404");
  EXPECT_EQ(Panel(3), "下载失败 " + Url("missing"));
  EXPECT_TRUE(PanelTwoShowed("下载中 0/3"));
  EXPECT_EQ(w.Ticks().TickedRecords(w.Books()), std::vector<int>{2});
  EXPECT_EQ(View().opened, std::vector<fs::path>{Books()}) << "the folder, once, and no viewer";
  for (const int record : {1, 3, 4}) EXPECT_TRUE(w.InFolder(record)) << record;
  EXPECT_FALSE(w.InFolder(2));
  EXPECT_EQ(w.RowTextColor(1), kGreen);
  EXPECT_EQ(w.RowTextColor(2), std::nullopt);
  // A line for each address, whichever order the books ended in: the
  // failure on top, each book in front of line 1 as it arrived.
  std::vector<std::string> log = View().log;
  EXPECT_EQ(log.front(), Url("missing"));
  std::vector<std::string> expected = {Url("missing"), Url("m3a"), Url("y3a"), hint, ""};
  std::sort(log.begin(), log.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(View().messages.empty());
}

// Ticked books that are all there already: nothing is fetched, the ticks
// go, and the folder opens.
TEST_F(WindowTermBooks, TickedBooksAllThereAlreadyOpenTheirFolder) {
  auto& w = Loaded(kTerm);
  fs::create_directories(Books());
  WriteFileBytes(Local("数学三年级下册", "人教版"), "already here");
  w.ToggleTick(2);
  w.btnOpenClick();
  EXPECT_EQ(Panel(2), "勾选的书都已下载");
  EXPECT_FALSE(PanelTwoShowed("下载中 0/0"));
  EXPECT_EQ(w.Ticks().Count(), 0u);
  EXPECT_EQ(View().opened, std::vector<fs::path>{Books()});
  EXPECT_TRUE(w.InFolder(2));
}

// Everything stays usable while a batch runs, but a second 打开 with ticks
// does not start the same books again beside it.
TEST_F(WindowTermBooks, ASecondOpenDuringTheBatchSaysSoAndFetchesNothingMore) {
  auto& w = Loaded({{"大书甲", "人教版", "big-20mb-4"}, {"大书乙", "人教版", "big-20mb-5"}});
  w.TickAllListed();
  std::string said;
  View().waiter.At([&] { return PanelTwoShowed("下载中 0/2"); },
                   [&] {
                     w.btnOpenClick();
                     said = Panel(2);
                     View().currentRow = 2;
                     w.btnPreviewClick();
                   });
  w.btnOpenClick();
  EXPECT_TRUE(View().waiter.ScriptDone());
  EXPECT_EQ(said, "正在下载勾选的书");
  EXPECT_EQ(w.CurPage(), 1) << "the preview ran inside the batch";
  EXPECT_EQ(Panel(2), "下载完成 2 本");
  EXPECT_EQ(View().opened, std::vector<fs::path>{Books()});
  EXPECT_EQ(FilesIn(Books()),
            (std::vector<fs::path>{Local("大书乙", "人教版").filename(), Local("大书甲", "人教版").filename()}));
  EXPECT_EQ(w.Ticks().Count(), 0u);

  // The batch over, 打开 with ticks runs again.
  w.ToggleTick(1);
  w.btnOpenClick();
  EXPECT_EQ(Panel(2), "勾选的书都已下载");
}

// A close during the batch ends it at once, with what arrived kept in the
// partial file for the next time; nothing is opened and the ticks stay.
TEST_F(WindowTermBooks, ACloseCancelsTheBatchKeepingPartialFiles) {
  auto& w = Loaded({{"慢书", "人教版", "slow-20mb"}, {"大书", "人教版", "big-20mb-3"}});
  w.TickAllListed();
  fs::path partial = Local("慢书", "人教版");
  partial += ".part";
  bool closed = false;
  View().waiter.At(
      [&] {
        std::error_code ec;
        return fs::file_size(partial, ec) > 0 && !ec;
      },
      [&] { closed = w.FormClose(); });
  w.btnOpenClick();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(fs::exists(Local("慢书", "人教版")));
  EXPECT_GT(fs::file_size(partial), 0u);
  EXPECT_TRUE(View().opened.empty());
  EXPECT_EQ(w.Ticks().Count(), 2u);
  EXPECT_TRUE(View().messages.empty());
}

// A close that comes once every book has ended, before the batch's own
// end, leaves the batch there: no ticks go, no folder opens.
TEST_F(WindowTermBooks, ACloseAsTheBatchEndsLeavesItThere) {
  auto& w = Loaded(kTerm);
  w.ToggleTick(1);
  w.ToggleTick(3);
  bool closed = false;
  View().waiter.At([&] { return View().log.size() == 4; }, [&] { closed = w.FormClose(); });
  w.btnOpenClick();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(View().opened.empty());
  EXPECT_EQ(w.Ticks().Count(), 2u);
  EXPECT_FALSE(PanelTwoShowed("下载完成 2 本"));
}

// A book file that cannot be written fails its book, and the batch's end
// shows the error in the box; the next 打开 runs a batch again.
TEST_F(WindowTermBooks, AFileThatCannotBeWrittenEndsTheBatchWithTheBox) {
  auto& w = Loaded(kTerm);
  WriteFileBytes(Books(), "not a folder");
  w.ToggleTick(1);
  w.ToggleTick(3);
  w.btnOpenClick();
  EXPECT_EQ(Panel(2), "完成0本，失败2本：无法写入文件");
  ASSERT_EQ(View().messages.size(), 1u);
  EXPECT_TRUE(View().messages[0].first.starts_with("无法")) << View().messages[0].first;
  EXPECT_EQ(View().messages[0].second, TMessageIcon::Error);
  EXPECT_EQ(w.Ticks().Count(), 2u);
  EXPECT_TRUE(View().opened.empty());
  w.btnOpenClick();
  EXPECT_FALSE(PanelTwoShowed("正在下载勾选的书")) << "the failed batch is over";
  EXPECT_EQ(View().messages.size(), 2u);
}

// Without ticks, 打开 downloads the current row's book and opens it, as it
// always has; the mark follows the download.
TEST_F(WindowTermBooks, APlainOpenStaysAsItWasAndMarksTheBook) {
  auto& w = Loaded(kTerm, 3);
  EXPECT_FALSE(w.InFolder(3));
  w.btnOpenClick();
  EXPECT_EQ(View().opened, std::vector<fs::path>{Local("语文三年级上册", "统编版")});
  EXPECT_EQ(Panel(2), "下载完成");
  EXPECT_TRUE(w.InFolder(3));
  EXPECT_EQ(w.RowTextColor(3), kGreen);
  EXPECT_EQ(w.RowTextColor(1), std::nullopt);
  EXPECT_EQ(w.RowTextColor(0), std::nullopt);
}

// The companion or the file manager may change the folder while the window
// is behind them: it looks again when it comes to the front, but not
// while a load runs or once it is closing.
TEST_F(WindowTermBooks, TheMarksFollowTheFolderWhenTheWindowComesToTheFront) {
  auto& w = Loaded(kTerm);
  fs::create_directories(Books());
  WriteFileBytes(Local("数学七年级上册", "人教版"), "from the companion");
  EXPECT_FALSE(w.InFolder(4));
  w.WindowActivated();
  EXPECT_TRUE(w.InFolder(4));
  EXPECT_EQ(w.RowTextColor(4), kGreen);
  fs::remove(Local("数学七年级上册", "人教版"));
  EXPECT_TRUE(w.FormClose());
  w.WindowActivated();
  EXPECT_TRUE(w.InFolder(4)) << "a closing window looks no more";
}

// The find line's text picks the titles that hold it among the rows the
// filter lists; typing looks from the current row on, Next and Previous
// step round, a step opens a closed line. A found row's book is previewed
// as a keyboard move of the row would preview it.
TEST_F(WindowTermBooks, TheFindLineGoesBetweenTitlesWithinTheFilter) {
  auto& w = Loaded(kTerm, 2);
  View().picks.Subject = 2;  // 数学: rows 1 三上, 2 三下, 3 七上, 4 四上
  w.cbxNDClick();
  ASSERT_EQ(View().rowCount, 5);
  w.ShowFind();
  EXPECT_TRUE(View().findShown);
  struct Step {
    std::optional<std::string> typed;
    TFindStep step;
    int row;
    const char* found;
  };
  for (const Step& s : {Step{"上册", TFindStep::Here, 3, "2/3"}, Step{{}, TFindStep::Next, 4, "3/3"},
                        Step{{}, TFindStep::Next, 1, "1/3"}, Step{{}, TFindStep::Previous, 4, "3/3"},
                        Step{"三年级", TFindStep::Here, 1, "1/2"}, Step{{}, TFindStep::Next, 2, "2/2"},
                        Step{{}, TFindStep::Previous, 1, "1/2"}, Step{"年级上", TFindStep::Here, 1, "1/3"},
                        Step{"语文", TFindStep::Here, 1, "没有找到"}, Step{"", TFindStep::Here, 1, ""}}) {
    SCOPED_TRACE(s.typed.value_or("(as it was)") + " to row " + std::to_string(s.row));
    const int before = View().currentRow;
    const std::size_t previews = View().documents.size();
    if (s.typed) View().findText = *s.typed;
    w.FindInTitles(s.step);
    EXPECT_EQ(View().currentRow, s.row);
    EXPECT_EQ(View().foundText, s.found);
    if (s.row != before) {
      ASSERT_EQ(View().documents.size(), previews + 1) << "the found book previewed";
      EXPECT_EQ(Panel(2), gbk::ToUtf8(View().Cell(1, s.row)));
      EXPECT_EQ(w.CurPage(), 1);
    } else {
      EXPECT_EQ(View().documents.size(), previews) << "the row shown stays as it is";
    }
  }
  w.HideFind();
  EXPECT_FALSE(View().findShown);
  EXPECT_EQ(View().foundText, "");
  EXPECT_EQ(View().rowCount, 5) << "the filter's rows stay";

  // A step with the line closed opens it and finds nothing yet; typing
  // there needs the line open.
  View().findText = "上册";
  w.FindInTitles(TFindStep::Here);
  EXPECT_FALSE(View().findShown);
  EXPECT_EQ(View().currentRow, 1);
  w.FindInTitles(TFindStep::Next);
  EXPECT_TRUE(View().findShown);
  EXPECT_EQ(View().foundText, "");
  EXPECT_EQ(View().currentRow, 1);
}

// Copy the address of the book under the pointer; open the books folder,
// with the book's file selected where the file manager can, else the
// folder; what the desktop says when it has no program for a folder.
TEST_F(WindowTermBooks, TheContextMenusCommands) {
  auto& w = Loaded(kTerm, 2);
  w.CopyAddress(4);
  EXPECT_EQ(View().clipboard, Url("m7a"));
  EXPECT_EQ(Panel(2), "已复制下载地址");
  EXPECT_EQ(View().currentRow, 2);
  View().clipboard.clear();
  w.CopyAddress(0);
  w.CopyAddress(9);
  EXPECT_EQ(View().clipboard, "") << "no book, no address";

  ASSERT_FALSE(fs::exists(Books()));
  w.OpenBooksFolder(2);  // no file yet: the folder, made for it
  EXPECT_TRUE(fs::is_directory(Books()));
  EXPECT_EQ(View().opened, std::vector<fs::path>{Books()});
  EXPECT_TRUE(View().shownInFileManager.empty());
  WriteFileBytes(Local("数学三年级下册", "人教版"), "a book");
  View().fileManager = true;
  w.OpenBooksFolder(2);
  EXPECT_EQ(View().shownInFileManager, std::vector<fs::path>{Local("数学三年级下册", "人教版")});
  EXPECT_EQ(View().opened.size(), 1u);
  w.OpenBooksFolder(0);  // no book: the folder
  EXPECT_EQ(View().opened.size(), 2u);
  View().fileManager = false;
  w.OpenBooksFolder(2);  // no file manager that selects: the folder
  EXPECT_EQ(View().opened.size(), 3u);
  EXPECT_EQ(View().opened.back(), Books());

  struct End {
    const char* name;
    TOpenOutcome outcome;
    const char* says;  // "" for no box
    TMessageIcon icon = TMessageIcon::Warning;
  };
  for (const End& e : {End{"opened", {TOpenEnd::Opened, {}}, ""},
                       End{"no program", {TOpenEnd::NoProgram, {}}, "没有可以打开文件夹的程序。书在：\n"},
                       End{"failed", {TOpenEnd::Failed, "被信号 9 终止"}, "无法打开文件", TMessageIcon::Error}}) {
    SCOPED_TRACE(e.name);
    View().messages.clear();
    while (!View().openings.empty()) View().EndOpening({TOpenEnd::Opened, {}});
    w.OpenBooksFolder(1);
    View().EndOpening(e.outcome);
    if (std::string(e.says).empty()) {
      EXPECT_TRUE(View().messages.empty());
      continue;
    }
    ASSERT_EQ(View().messages.size(), 1u);
    EXPECT_TRUE(View().messages[0].first.starts_with(e.says)) << View().messages[0].first;
    EXPECT_NE(View().messages[0].first.find(window_texts::PathText(Books())), std::string::npos);
    EXPECT_EQ(View().messages[0].second, e.icon);
  }
}

}  // namespace
