// The texts the window shows by a rule, the same in every window.
#include <gtest/gtest.h>

#include "window/WindowTexts.h"

namespace {

// The rule compares the last byte with the full stop's own code, 46. The slash is 47, so "a/"
// gains a stop, while the hyphen at 45, the closing bracket at 41 and the percent sign at 37 leave
// the text alone. An equal byte adds no second stop, and an empty text stays empty.
TEST(WindowTexts, TheErrorBoxAddsAFullStopWhenTheLastCharacterSortsAboveIt) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c :
       {Case{"Permission denied", "Permission denied."}, Case{"done.", "done."}, Case{"(errno 13)", "(errno 13)"},
        Case{"100%", "100%"}, Case{"a-", "a-"}, Case{"a/", "a/."}, Case{"无法创建文件", "无法创建文件."}, Case{"", ""}})
    EXPECT_EQ(window_texts::MessageText(c.in), c.out) << c.in;
}

TEST(WindowTexts, SizesAreGroupedByThousandsWithTheUsersSeparator) {
  struct Case {
    std::uint64_t bytes;
    const char* separator;
    const char* text;
  };
  // Groups count from the right, so 20971520 splits as 20, 971 and 520, and 999 needs no
  // separator. An empty separator leaves the digits in one run.
  for (const Case& c : {Case{0, ",", "大小 0"}, Case{999, ",", "大小 999"}, Case{1000, ",", "大小 1,000"},
                        Case{20800, ",", "大小 20,800"}, Case{20971520, " ", "大小 20 971 520"},
                        Case{1234567890, ".", "大小 1.234.567.890"}, Case{100000, "", "大小 100000"}})
    EXPECT_EQ(window_texts::SizeText(c.bytes, c.separator), c.text) << c.bytes;
}

TEST(WindowTexts, ADownloadShowsItsShareOnlyWhenItsLengthIsKnown) {
  struct Case {
    download::TDownloadProgress progress;
    const char* text;
  };
  // A length of 0 counts as unknown, since no share can be worked out from it. The share is cut,
  // not rounded: 999 of 1000 is 99.9 and shows 99%, so 100% appears only at the full length.
  for (const Case& c :
       {Case{{0, std::nullopt}, "下载中 ... "}, Case{{500, std::nullopt}, "下载中 ... "}, Case{{500, 0}, "下载中 ... "},
        Case{{0, 1000}, "下载中 ... 0%"}, Case{{999, 1000}, "下载中 ... 99%"}, Case{{1000, 1000}, "下载中 ... 100%"}})
    EXPECT_EQ(window_texts::DownloadActivityText(c.progress), c.text) << c.progress.Bytes;
}

TEST(WindowTexts, TheMenuCountsTheTickedBooksAndThoseTheListHides) {
  EXPECT_EQ(window_texts::TickedCountText(0, 0), "已勾选 0 本");
  EXPECT_EQ(window_texts::TickedCountText(3, 0), "已勾选 3 本");
  // The hidden books are part of the ticked ones, and a hidden count of 0 drops the bracket
  // altogether.
  EXPECT_EQ(window_texts::TickedCountText(3, 2), "已勾选 3 本（2 本不在列表中）");
}

}  // namespace
