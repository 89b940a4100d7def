#include <gtest/gtest.h>

#include <sstream>

#include "cli/ProgressBoard.h"
#include "cli/TerminalText.h"

namespace {

const std::string kLabel = "#12 数学七年级上册 人教版";

std::string Show(int columns) {
  std::ostringstream out;
  cli::TProgressBoard board(out, {kLabel}, columns);
  board.Started(0);
  board.Progress(0, {1000, 4000});
  board.Tick();
  download::TDownloadOutcome done;
  done.End = download::TDownloadEnd::Done;
  board.Ended(0, done);
  board.Finish();
  return out.str();
}

// In a file or a pipe: whole lines only, nothing redrawn.
TEST(ProgressBoard, PlainLinesWhenTheOutputIsNoTerminal) {
  EXPECT_EQ(Show(0), "开始 " + kLabel + "\n完成 " + kLabel + "（1.0 kB）\n");
}

// On a terminal: the running download's line, cut to the width so it never
// wraps, then taken away for the line that says it is done.
TEST(ProgressBoard, OnATerminalTheRunningLineFitsAndMakesWayForTheEnd) {
  const std::string shown = Show(24);
  const std::string erase = "\x1b[1A\r\x1b[J";
  const std::size_t at = shown.find(erase);
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string running = shown.substr(0, at);
  EXPECT_TRUE(running.starts_with("   25%")) << running;
  EXPECT_TRUE(running.ends_with("…\n")) << running;
  EXPECT_EQ(cli::DisplayWidth(running.substr(0, running.size() - 1)), 23);
  EXPECT_EQ(shown.substr(at + erase.size()), "完成 " + kLabel + "（1.0 kB）\n");
}

// Ctrl+C: the line says what stays of the book for the next run, and
// never claims bytes that were not kept.
TEST(ProgressBoard, AnInterruptedBookSaysWhatWasKept) {
  struct Case {
    std::uint64_t kept, dropped;
    const char* line;
  };
  for (const Case c : {Case{3000, 0, "（已下载 3.0 kB，下次接着下载）"},
                       Case{0, 3000, "（已下载的 3.0 kB 无法保留，下次从头下载）"}, Case{0, 0, ""}}) {
    std::ostringstream out;
    cli::TProgressBoard board(out, {kLabel}, 0);
    board.Started(0);
    board.Progress(0, {3000, 4000});
    download::TDownloadOutcome cancelled;
    cancelled.End = download::TDownloadEnd::Cancelled;
    cancelled.Kept = c.kept;
    cancelled.Dropped = c.dropped;
    board.Ended(0, cancelled);
    EXPECT_EQ(out.str(), "开始 " + kLabel + "\n中断 " + kLabel + c.line + "\n");
  }
}

}  // namespace
