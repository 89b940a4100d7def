/*
 * Checks the HTML that shows one page image of a preview, and the page arithmetic behind stepping
 * through it.
 */
#include <gtest/gtest.h>

#include "catalogue/Preview.h"
#include "support/Gbk.h"

namespace {

TEST(PreviewFragment, IsOneImageOfTheFolderAndPageWithTheAddressEscaped) {
  EXPECT_EQ(PageFileName(1), "1.jpg");
  EXPECT_EQ(PageFileName(12), "12.jpg");
  EXPECT_EQ(PreviewFragment("https://r.test/b/12/", "1.jpg"),
            "<img src=\"https://r.test/b/12/1.jpg\" width=\"auto\" height=\"100%\">");
  // Left as it is, the quote would end the src attribute and the rest would be read as markup.
  EXPECT_EQ(PreviewFragment("https://r.test/a\"><script>x()</script>&b/", "2.jpg"),
            "<img src=\"https://r.test/a&quot;&gt;&lt;script&gt;x()&lt;/script&gt;&amp;b/2.jpg\" width=\"auto\" "
            "height=\"100%\">");
  // GBK passes through untouched.
  EXPECT_EQ(PreviewFragment(G("https://r.test/数学/"), "1.jpg").substr(10, 20), G("https://r.test/数学/"));
}

// The page buttons step by their tags, +1 and -1.
TEST(PreviewPages, StepsStopAtPageOneAndLeaveNoPreviewAsItIs) {
  // Page 0 stands for no preview: a step of -1 leaves it at 0, though page 1 is shown, while page
  // 1 does not fall back to 0.
  struct Case {
    int page, step, stepped, shown;
  };
  for (const Case& c : {Case{0, -1, 0, 1}, Case{0, 1, 1, 1}, Case{1, -1, 1, 1}, Case{1, 1, 2, 2}, Case{2, -1, 1, 1},
                        Case{4, 1, 5, 5}}) {
    EXPECT_EQ(SteppedPage(c.page, c.step), c.stepped) << c.page << " by " << c.step;
    EXPECT_EQ(ShownPage(SteppedPage(c.page, c.step)), c.shown) << c.page << " by " << c.step;
  }
}

}  // namespace
