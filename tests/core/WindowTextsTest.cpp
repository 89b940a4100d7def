// The window's texts that follow a rule, the same in every window: the
// error box's full stop, the byte count, the download's share, the menu's
// count, and where the log puts a line.
#include <gtest/gtest.h>

#include "window/LogLines.h"
#include "window/WindowTexts.h"

namespace {

TEST(WindowTexts, TheErrorBoxAddsAFullStopWhenTheLastCharacterSortsAboveIt) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c :
       {Case{"Permission denied", "Permission denied."}, Case{"done.", "done."}, Case{"(errno 13)", "(errno 13)"},
        Case{"100%", "100%"}, Case{"a-", "a-"}, Case{"a/", "a/."}, Case{"disk full!", "disk full!"},
        Case{"无法创建文件", "无法创建文件."}, Case{"无法创建文件。", "无法创建文件。."}, Case{"", ""}})
    EXPECT_EQ(window_texts::MessageText(c.in), c.out) << c.in;
}

TEST(WindowTexts, SizesAreGroupedByThousandsWithTheUsersSeparator) {
  struct Case {
    std::uint64_t bytes;
    const char* separator;
    const char* text;
  };
  for (const Case& c : {Case{0, ",", "大小 0"}, Case{999, ",", "大小 999"}, Case{1000, ",", "大小 1,000"},
                        Case{8192, ",", "大小 8,192"}, Case{20971520, ".", "大小 20.971.520"},
                        Case{1234567, "\xC2\xA0",
                             "大小 1\xC2\xA0"
                             "234\xC2\xA0"
                             "567"},
                        Case{123456, "", "大小 123456"}})
    EXPECT_EQ(window_texts::SizeText(c.bytes, c.separator), c.text) << c.bytes;
}

// Panel 4 during a batch: the bytes so far as any size, then the rate and
// the time left in the companion's words, each once the batch knows it.
TEST(WindowTexts, ABatchShowsItsBytesThenItsRateAndTheTimeLeft) {
  struct Case {
    std::uint64_t received;
    std::optional<double> rate;
    std::optional<std::int64_t> left;
    const char* text;
  };
  for (const Case& c :
       {Case{0, std::nullopt, std::nullopt, "大小 0"}, Case{41943040, std::nullopt, std::nullopt, "大小 41,943,040"},
        Case{20971520, 5242880.0, std::nullopt, "大小 20,971,520  5.2 MB/s"},
        Case{20971520, 5242880.0, 7, "大小 20,971,520  5.2 MB/s  剩余 0:07"},
        Case{1000000, 812.0, 3723, "大小 1,000,000  812 B/s  剩余 1:02:03"},
        Case{1000000, 0.0, std::nullopt, "大小 1,000,000  0 B/s"}}) {
    download::TBatchProgress progress;
    progress.Received = c.received;
    progress.BytesPerSecond = c.rate;
    progress.SecondsLeft = c.left;
    EXPECT_EQ(window_texts::BatchSizeText(progress, ","), c.text) << c.received;
  }
}

TEST(WindowTexts, ADownloadShowsItsShareOnlyWhenItsLengthIsKnown) {
  struct Case {
    std::uint64_t bytes;
    std::optional<std::uint64_t> total;
    const char* text;
  };
  for (const Case& c :
       {Case{0, std::nullopt, "下载中 ... "}, Case{5000, std::nullopt, "下载中 ... "}, Case{0, 0, "下载中 ... "},
        Case{0, 10000, "下载中 ... 0%"}, Case{4500, 10000, "下载中 ... 45%"}, Case{10000, 10000, "下载中 ... 100%"}})
    EXPECT_EQ(window_texts::DownloadActivityText({c.bytes, c.total}), c.text) << c.bytes;
}

TEST(WindowTexts, TheMenuCountsTicksAndThoseTheListHides) {
  EXPECT_EQ(window_texts::TickedCountText(0, 0), "已勾选 0 本");
  EXPECT_EQ(window_texts::TickedCountText(3, 0), "已勾选 3 本");
  EXPECT_EQ(window_texts::TickedCountText(3, 1), "已勾选 3 本（1 本不在列表中）");
}

// Where a line goes, as a memo inserts one; the log starts as its hint and
// an empty last line, so a download's address goes in as line 1, a
// failure's as line 0.
TEST(LogLines, AnInsertedLineGoesWhereAMemoPutsIt) {
  struct Case {
    int lines;
    bool lastHasText;
    int index;
    std::optional<int> at;
  };
  for (const Case& c : {Case{2, false, 0, 0}, Case{2, false, 1, 1}, Case{3, false, 1, 1},
                        // One past the last line: only after a line with text.
                        Case{1, true, 1, 1}, Case{1, false, 1, std::nullopt}, Case{2, false, 2, std::nullopt},
                        Case{2, true, 3, std::nullopt}, Case{2, false, -1, std::nullopt}, Case{1, false, 0, 0}})
    EXPECT_EQ(LogInsertion(c.lines, c.lastHasText, c.index), c.at) << c.lines << " lines, at " << c.index;
}

}  // namespace
