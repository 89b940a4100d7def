// The page preview: a row's first page, the page buttons, rows without a
// book; and, in a window without an HTML engine, the page image fetched
// from the window's events, the latest page asked for winning.
#include <gtest/gtest.h>

#include "catalogue/Preview.h"
#include "support/BookWindowFixture.h"
#include "support/FakeWindowService.h"
#include "support/Gbk.h"

namespace {

class WindowPreview : public BookWindowFixture {
 protected:
  // Twelve books; book k's pages lie in https://pages.test/k/, and book
  // 12's address tries to break out of the attribute.
  TBookWindow& Listed(int row = 1) {
    auto books = NumberedBooks(12);
    for (int k = 1; k <= 12; ++k) books[static_cast<std::size_t>(k - 1)].previewPath = PagesOf(k);
    books[11].previewPath = kHostile;
    settings_.Seams.Fetch = pages_.Fetch();
    auto& w = Loaded(books, row);
    EXPECT_EQ(View().rowCount, 13);
    return w;
  }

  static std::string PagesOf(int book) { return "https://pages.test/" + std::to_string(book) + "/"; }
  static std::string Page(int book, int page) { return PagesOf(book) + PageFileName(page); }
  // The document a page of book `book` (1 to 11) is shown with.
  static std::string Document(int book, int page) {
    return "<img src=\"" + Page(book, page) + "\" width=\"auto\" height=\"100%\">";
  }

  static constexpr const char* kHostile = "https://pages.test/12/\"><script>document.title='x'</script>/";
  FakeWindowService pages_{"pages.test"};
};

TEST_F(WindowPreview, AClickOnABookShowsItsFirstPage) {
  auto& w = Listed(12);
  View().SetPanelText(4, "大小 1,234");
  w.btnPreviewClick();
  EXPECT_EQ(w.CurPage(), 1);
  EXPECT_EQ(Panel(2), "课本 12");
  EXPECT_EQ(Panel(3), "北师大版 - 1.jpg");
  EXPECT_EQ(Panel(4), "") << "the size of a download before is not this book's";
  // One element, whose address is exactly the stored one: the quote and
  // the angle brackets stay inside the attribute.
  EXPECT_EQ(View().documents, std::vector<std::string>{"<img src=\"https://pages.test/12/&quot;&gt;&lt;script&gt;"
                                                       "document.title='x'&lt;/script&gt;/1.jpg\" width=\"auto\" "
                                                       "height=\"100%\">"});
  EXPECT_TRUE(pages_.requested.empty()) << "the browser loads the image itself";
}

// Each step writes the page's document and panel 3; the title in panel 2
// stays the row click's. No page lies below the first, and a click on the
// row shown goes back to page 1.
TEST_F(WindowPreview, ThePageButtonsStepThroughThePages) {
  auto& w = Listed(3);
  struct Step {
    int tag;  // 0: a click on the row
    int page;
  };
  int written = 0;
  for (const Step s : {Step{0, 1}, Step{1, 2}, Step{1, 3}, Step{1, 4}, Step{-1, 3}, Step{-1, 2}, Step{-1, 1},
                       Step{-1, 1}, Step{-1, 1}, Step{1, 2}, Step{1, 3}, Step{0, 1}}) {
    SCOPED_TRACE(std::to_string(s.tag) + " to page " + std::to_string(s.page));
    View().SetPanelText(3, "");
    if (s.tag == 0)
      w.btnPreviewClick();
    else
      w.btnNextClick(s.tag);
    EXPECT_EQ(w.CurPage(), s.page);
    EXPECT_EQ(Panel(3), "人教版 - " + std::to_string(s.page) + ".jpg") << "written every time";
    ASSERT_EQ(View().documents.size(), static_cast<std::size_t>(++written));
    EXPECT_EQ(View().documents.back(), Document(3, s.page));
    EXPECT_EQ(Panel(2), "课本 3");
  }
}

// Before any preview the page number is 0: 下一页 shows page 1 and counts
// it; 上一页 shows page 1 too but leaves the number, so that 下一页 after
// it shows page 1 as well, not page 2. Neither writes the title.
TEST_F(WindowPreview, TheButtonsBeforeAnyPreviewShowPageOne) {
  struct Case {
    const char* name;
    std::vector<int> tags;
    std::vector<int> pages;  // CurPage after each
  };
  for (const Case& c : {Case{"下一页", {1, 1}, {1, 2}}, Case{"上一页", {-1, -1, 1}, {0, 0, 1}}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    auto& w = Listed(2);
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      w.btnNextClick(c.tags[i]);
      const int shown = std::max(c.pages[i], 1);
      EXPECT_EQ(w.CurPage(), c.pages[i]) << i;
      EXPECT_EQ(Panel(3), "北师大版 - " + std::to_string(shown) + ".jpg") << i;
      EXPECT_EQ(View().documents.back(), Document(2, shown)) << i;
    }
    EXPECT_EQ(Panel(2), "加载完成");
  }
}

// A current row that shows no book (the header, a row past the list)
// leaves the page, the panels and the pane alone.
TEST_F(WindowPreview, ARowWithoutABookChangesNothing) {
  auto& w = Listed(2);
  w.btnPreviewClick();
  w.btnNextClick(1);
  ASSERT_EQ(w.CurPage(), 2);
  View().picks.Edition = 3;  // 北师大版: the six even books in rows 1 to 6
  w.cbxNDClick();
  ASSERT_EQ(View().rowCount, 7);
  struct Case {
    const char* name;
    int row;
  };
  for (const Case c : {Case{"the header", 0}, Case{"a row past the list", 9}, Case{"the row after the last", 7}}) {
    SCOPED_TRACE(c.name);
    View().currentRow = c.row;
    const std::size_t panelTexts = View().panelTexts.size();
    w.btnNextClick(1);
    w.btnNextClick(-1);
    w.btnPreviewClick();
    EXPECT_EQ(w.CurPage(), 2);
    EXPECT_EQ(View().panelTexts.size(), panelTexts) << "no panel written";
    EXPECT_EQ(View().documents.size(), 2u);
  }
  EXPECT_EQ(Panel(3), "北师大版 - 2.jpg");
  EXPECT_TRUE(View().messages.empty());
}

// Without an HTML engine the window fetches the image as a browser would:
// after the command has returned, from the window's events, over the
// program's own fetch. The real page image comes from the sample service.
TEST_F(WindowPreview, WithoutAnHtmlEngineThePageImageIsFetchedFromTheWindowsEvents) {
  const SampleService service = UseSampleService();
  WriteBooksFile(Folder() / "books.xl",
                 {{"数学一年级上册", "人教版", "b1", "https://" + service.host + "/preview/b1/"}});
  View().htmlEngine = false;
  auto& w = Started();
  ASSERT_EQ(View().rowCount, 2);
  w.btnPreviewClick();
  w.btnNextClick(1);
  EXPECT_EQ(View().waiter.Waits(), 0) << "the commands returned before any fetch";
  EXPECT_TRUE(View().images.empty());
  EXPECT_EQ(Panel(3), "人教版 - 2.jpg");
  View().waiter.RunPosted();
  ASSERT_EQ(View().images.size(), 1u) << "one fetch, of the page asked for last";
  EXPECT_TRUE(View().images[0] == ReadFileBytes(service.www / "preview/pages/2.jpg"));
  EXPECT_TRUE(View().documents.empty());
}

// Pages asked for before a fetch starts need one fetch, of the last; a
// page asked for while an earlier one is on its way wins over it.
TEST_F(WindowPreview, WithoutAnHtmlEngineTheLatestPageAskedForWins) {
  struct Case {
    const char* name;
    bool duringTheFetch;  // the later pages are asked for while page 1 comes
    std::vector<std::string> fetched;
  };
  for (const Case& c : {Case{"before the fetch starts", false, {Page(4, 3)}},
                        Case{"while a fetch is on its way", true, {Page(4, 1), Page(4, 3)}}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    View().htmlEngine = false;
    pages_.requested.clear();
    for (int page = 1; page <= 3; ++page) pages_.Serve(Page(4, page), "image of page " + std::to_string(page));
    auto& w = Listed(4);
    w.btnPreviewClick();
    if (c.duringTheFetch) {
      View().waiter.At([&] { return pages_.Asked(Page(4, 1)); },
                       [&] {
                         w.btnNextClick(1);
                         w.btnNextClick(1);
                       });
    } else {
      w.btnNextClick(1);
      w.btnNextClick(1);
    }
    View().waiter.RunPosted();
    EXPECT_TRUE(View().waiter.ScriptDone());
    EXPECT_EQ(pages_.requested, c.fetched);
    EXPECT_EQ(View().images, std::vector<std::string>{"image of page 3"});
    EXPECT_EQ(w.CurPage(), 3);
  }
}

// A page that does not come, or comes as no picture, clears the pane: an
// earlier book's page must not stand for this one.
TEST_F(WindowPreview, WithoutAnHtmlEngineAFailedFetchClearsThePane) {
  struct Case {
    const char* name;
    bool served;
    bool decodes;
  };
  for (const Case c : {Case{"not served", false, true}, Case{"no picture", true, false}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    View().htmlEngine = false;
    View().decodes = [&](std::string_view) { return c.decodes; };
    pages_.Remove(Page(5, 1));
    if (c.served) pages_.Serve(Page(5, 1), "<html>not found</html>");
    auto& w = Listed(5);
    w.btnPreviewClick();
    View().waiter.RunPosted();
    EXPECT_EQ(View().images, std::vector<std::string>{""});
    EXPECT_TRUE(View().messages.empty());
  }
}

// Once the window is closing, or gone, no image is shown: the fetch that
// was to come never starts, and one under way ends with the close.
TEST_F(WindowPreview, WithoutAnHtmlEngineNothingIsShownAfterAClose) {
  enum class When { BeforeTheFetch, DuringTheFetch, WindowGone };
  struct Case {
    const char* name;
    When when;
    bool fetched;
  };
  for (const Case c : {Case{"closed before the fetch", When::BeforeTheFetch, false},
                       Case{"closed during the fetch", When::DuringTheFetch, true},
                       Case{"the window gone before the fetch", When::WindowGone, false}}) {
    SCOPED_TRACE(c.name);
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    View().htmlEngine = false;
    pages_.requested.clear();
    pages_.Serve(Page(6, 1), "image of page 1");
    pages_.Hold(Page(6, 1));
    auto& w = Listed(6);
    w.btnPreviewClick();
    bool closed = false;
    switch (c.when) {
      case When::BeforeTheFetch: closed = w.FormClose(); break;
      case When::DuringTheFetch:
        View().waiter.At([&] { return pages_.Asked(Page(6, 1)); }, [&] { closed = w.FormClose(); });
        break;
      case When::WindowGone:
        closed = true;
        window_.reset();
        break;
    }
    View().waiter.RunPosted();
    EXPECT_TRUE(closed);
    EXPECT_EQ(pages_.Asked(Page(6, 1)), c.fetched);
    EXPECT_TRUE(View().images.empty());
    EXPECT_TRUE(View().messages.empty());
    pages_.Release(Page(6, 1));
  }
}

}  // namespace
