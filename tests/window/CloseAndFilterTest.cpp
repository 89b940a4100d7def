// The close and its save rule, the filter over the whole table, the cache's
// listing, an error that ends one handler only, and panel 3's width.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/CatalogueCache.h"
#include "files/FileError.h"
#include "support/BookWindowFixture.h"
#include "support/Gbk.h"
#include "window/WindowTexts.h"

namespace {

namespace fs = std::filesystem;

using CloseAndFilter = BookWindowFixture;

// Row 1 holds a title once books were listed, and then stays so whatever a
// filter lists later: the cell keeps its text.
TEST_F(CloseAndFilter, CloseSavesTheTableWhenRowOneHoldsATitle) {
  auto& w = Loaded(NumberedBooks(3));
  ASSERT_EQ(View().rowCount, 4);
  fs::remove(Folder() / BooksFileName);
  View().picks.Stage = 1;  // 小学: no 课本 has a grade
  w.cbxNDClick();
  ASSERT_EQ(View().rowCount, 1);

  EXPECT_TRUE(w.FormClose());
  EXPECT_TRUE(w.Closing());
  EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
  EXPECT_TRUE(View().messages.empty());
}

// An empty list must never overwrite a catalogue saved earlier.
TEST_F(CloseAndFilter, CloseSavesNothingBeforeAnyBookIsListed) {
  struct Case {
    const char* name;
    bool started;       // the timer fired, and listed an empty cache
    const char* cache;  // books.xl before
  };
  for (const Case c : {Case{"before the timer", false, "old"}, Case{"an empty cache listed", true, ""}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    WriteFileBytes(Folder() / BooksFileName, c.cache);
    auto& w = c.started ? Started() : Window();
    EXPECT_EQ(View().Cell(1, 1), "");
    EXPECT_TRUE(w.FormClose());
    EXPECT_EQ(ReadFileBytes(Folder() / BooksFileName), c.cache);
    EXPECT_FALSE(fs::exists(Folder() / VersionFileName));
  }
}

// The first failed save keeps the window, so the user can see to the
// folder; the next close tries again and goes whatever comes of it, with
// no second box: a disk that stays full must not hold the user.
TEST_F(CloseAndFilter, AFailedSaveShowsTheBoxAndKeepsTheWindowTheNextCloseGoes) {
  struct Case {
    const char* name;
    bool mended;  // the folder is back before the second close
  };
  for (const Case c : {Case{"the folder is seen to", true}, Case{"the save keeps failing", false}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    auto& w = Loaded(NumberedBooks(3));
    ASSERT_EQ(View().rowCount, 4);
    fs::remove_all(Folder());
    WriteFileBytes(Folder(), "");  // a file where the folder was: nowhere to save to

    EXPECT_FALSE(w.FormClose());
    EXPECT_FALSE(w.Closing());
    ASSERT_EQ(View().messages.size(), 1u);
    const auto& [text, icon] = View().messages[0];
    EXPECT_EQ(icon, TMessageIcon::Error);
    EXPECT_NE(text.find(window_texts::PathText(Folder() / BooksFileName)), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(".")) << text;

    // The window goes on working between the two closes.
    w.btnPreviewClick();
    EXPECT_EQ(Panel(2), "课本 1");

    if (c.mended) fs::remove(Folder());
    EXPECT_TRUE(w.FormClose());
    EXPECT_TRUE(w.Closing());
    EXPECT_EQ(View().messages.size(), 1u) << "the box comes once";
    if (c.mended) {
      EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
    } else {
      EXPECT_TRUE(fs::is_regular_file(Folder()));
    }
  }
}

// An installed program's data folder does not exist before its first save.
TEST_F(CloseAndFilter, CloseMakesTheCatalogueFolderWhenItIsMissing) {
  auto& w = Loaded(NumberedBooks(3));
  ASSERT_EQ(View().rowCount, 4);
  fs::remove_all(Folder());

  EXPECT_TRUE(w.FormClose());
  EXPECT_TRUE(View().messages.empty());
  EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
}

// The cache lists its books up to the first empty title: an empty file
// lists none, and the save rule sees row 1 as a reader would.
TEST_F(CloseAndFilter, TheCacheIsListedUpToItsFirstEmptyTitle) {
  struct Case {
    const char* name;
    std::vector<FixtureBook> books;  // none: an empty file
    int listed;
  };
  std::vector<FixtureBook> holed = NumberedBooks(10);
  holed[5].title = "";
  for (const Case& c : {Case{"an empty file", {}, 0}, Case{"an empty title mid table", holed, 5}}) {
    SCOPED_TRACE(c.name);
    if (c.books.empty())
      WriteFileBytes(Folder() / BooksFileName, "");
    else
      WriteBooksFile(Folder() / BooksFileName, c.books);
    auto& w = Restarted();
    EXPECT_EQ(Panel(2), "加载完成");
    EXPECT_EQ(View().rowCount, c.listed + 1);
    EXPECT_EQ(Panel(1), "总数 " + std::to_string(c.listed));
    EXPECT_EQ(w.Books().BookCount, c.listed);
    if (c.listed == 0) continue;
    EXPECT_EQ(View().Cell(1, c.listed), G(c.books[static_cast<std::size_t>(c.listed - 1)].title));
    EXPECT_EQ(View().Cell(2, 1), G(c.books[0].edition));
    EXPECT_EQ(View().Cell(IndexColumn, c.listed), std::to_string(c.listed));
    EXPECT_FALSE(w.RecordOfRow(c.listed + 1));
  }
}

// A pick in any of the three lists runs all three over the whole table,
// never over what an earlier pick listed.
TEST_F(CloseAndFilter, APickFiltersTheWholeTable) {
  auto& w = Loaded({{"数学一年级上册", "人教版"},
                    {"语文七年级下册", "统编版"},
                    {"数学八年级上册", "北师大版"},
                    {"数学九年级下册", "北师大版"}});
  ASSERT_EQ(View().rowCount, 5);
  struct Case {
    const char* name;
    TFilterPicks picks;
    std::vector<int> records;  // listed from row 1
  };
  for (const Case& c : {Case{"初中", {2, 0, 0}, {2, 3, 4}}, Case{"初中 数学", {2, 2, 0}, {3, 4}},
                        Case{"数学", {0, 2, 0}, {1, 3, 4}}, Case{"数学 统编版", {0, 2, 1}, {}},
                        Case{"北师大版", {0, 0, 3}, {3, 4}}, Case{"全部", {0, 0, 0}, {1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.name);
    View().picks = c.picks;
    w.cbxNDClick();
    const int listed = static_cast<int>(c.records.size());
    EXPECT_EQ(View().rowCount, listed + 1);
    EXPECT_EQ(Panel(1), "当前 " + std::to_string(listed));
    for (int row = 1; row <= listed; ++row) {
      const int record = c.records[static_cast<std::size_t>(row - 1)];
      EXPECT_EQ(View().Cell(IndexColumn, row), std::to_string(record)) << row;
      EXPECT_EQ(View().Cell(1, row), w.Books()[record].Title.View()) << row;
      EXPECT_EQ(w.RecordOfRow(row), record) << row;
    }
    EXPECT_FALSE(w.RecordOfRow(listed + 1)) << "a row past the list holds no book";
  }
}

// The current row stays where the list still reaches it, else goes to the
// last row (the header when nothing passed); a filter previews nothing.
TEST_F(CloseAndFilter, AFilterKeepsOrClampsTheCurrentRowAndPreviewsNothing) {
  std::vector<FixtureBook> books;
  for (int k = 1; k <= 40; ++k) books.push_back({(k % 2 ? "语文 " : "数学 ") + std::to_string(k), "人教版"});
  books[19].title = "语文一年级";
  books[21].title = "语文二年级";
  books[23].title = "语文三年级";
  auto& w = Loaded(books, 5);
  ASSERT_EQ(View().rowCount, 41);
  struct Case {
    const char* name;
    TFilterPicks picks;
    int rows;
    int current;
    std::optional<int> currentRecord;
  };
  for (const Case& c :
       {Case{"语文: the 20 odd books and three more", {0, 1, 0}, 24, 5, 9},
        Case{"小学 语文: the three with a grade", {1, 1, 0}, 4, 3, 24},
        Case{"初中 语文: none", {2, 1, 0}, 1, 0, std::nullopt}, Case{"语文 again", {0, 1, 0}, 24, 0, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    View().picks = c.picks;
    w.cbxNDClick();
    EXPECT_EQ(View().rowCount, c.rows);
    EXPECT_EQ(View().currentRow, c.current);
    EXPECT_EQ(w.RecordOfRow(View().currentRow), c.currentRecord);
  }
  EXPECT_EQ(Panel(1), "当前 23");
  EXPECT_EQ(w.CurPage(), 0) << "no preview follows a filter";
  EXPECT_EQ(Panel(2), "加载完成");
  EXPECT_TRUE(View().documents.empty()) << "no page was written";
}

// A command that fails shows the error in the box and ends there; the
// window, its state and every later command go on.
TEST_F(CloseAndFilter, AnErrorInAHandlerEndsThatHandlerOnly) {
  UseSampleService();
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    const char* says;  // the start of the box's text
  };
  const fs::path book = Local("课本 1", "人教版");
  const std::vector<Case> cases = {
      {"the desktop's opener fails",
       [&] {
         fs::create_directories(Books());
         WriteFileBytes(book, "a book from before");
         View().openThrows = [](const fs::path& path) { throw TFileError(TFileError::Action::Open, path, "没有桌面"); };
       },
       "无法打开文件"},
      {"an error the program does not know",
       [&] {
         fs::create_directories(Books());
         WriteFileBytes(book, "a book from before");
         View().openThrows = [](const fs::path&) { throw 7; };
       },
       "未知错误."},
      {"the books folder is a file", [&] { WriteFileBytes(Books(), "not a folder"); }, "无法"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    fs::remove_all(Books());
    auto& w = Loaded(NumberedBooks(3), 1);
    c.breakIt();
    w.btnOpenClick();
    ASSERT_EQ(View().messages.size(), 1u);
    EXPECT_TRUE(View().messages[0].first.starts_with(c.says)) << View().messages[0].first;
    EXPECT_TRUE(View().messages[0].first.ends_with(".")) << View().messages[0].first;
    EXPECT_EQ(View().messages[0].second, TMessageIcon::Error);
    EXPECT_NE(Panel(2), "下载完成");

    View().openThrows = {};
    View().currentRow = 2;
    w.btnNextClick(1);
    w.btnNextClick(1);
    EXPECT_EQ(View().messages.size(), 1u);
    EXPECT_EQ(Panel(3), "北师大版 - 2.jpg");
    EXPECT_EQ(w.CurPage(), 2);
    EXPECT_TRUE(w.FormClose());
  }
}

// Panel 3 takes the window's outer width less 500; below that it vanishes
// and panel 4 follows panel 2.
TEST_F(CloseAndFilter, ResizeGivesPanelThreeTheWidthLessFiveHundred) {
  auto& w = Window();
  for (const auto& [outer, width] : std::vector<std::pair<int, int>>{
           {1163, 663}, {1147, 647}, {900, 400}, {1600, 1100}, {501, 1}, {500, 0}, {400, 0}, {200, 0}, {0, 0}}) {
    View().outerWidth = outer;
    w.FormResize();
    EXPECT_EQ(View().panelWidths[3], width) << outer;
  }
  EXPECT_EQ(View().panelWidths.size(), 1u) << "the other panels keep their widths";
}

}  // namespace
