/*
 * Checks two parts of a transfer: the clock that decides when too little arrives, and the reader
 * that turns header lines into a reply's head. The clock is handed its times, so no case has to
 * wait. The reader gets raw lines, line ends included, and is then asked what they mean for the
 * body.
 */
#include <gtest/gtest.h>

#include <vector>

#include "net/ReplyHeadReader.h"
#include "net/StallClock.h"

namespace {

using namespace std::chrono_literals;
using Clock = net::TStallClock::Clock;

struct StallCase {
  const char* name;
  std::vector<std::pair<int, std::size_t>> arrivals;  // seconds after the start, bytes
  int checkedAt;                                      // seconds after the start
  bool stalled;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StallRule : public ::testing::TestWithParam<StallCase> {};

// The rule of the program's transfers: fewer than 1,000 bytes in any 60 s.
TEST_P(StallRule, FewerThanAThousandBytesInAnySixtySeconds) {
  const StallCase& c = GetParam();
  const Clock::time_point start{};
  net::TStallClock clock(60s, 1000, start);
  // Arrivals are fed in order of time, and each row lists them so, all before the moment of the
  // check.
  for (const auto& [second, bytes] : c.arrivals) clock.Arrived(bytes, start + std::chrono::seconds(second));
  EXPECT_EQ(clock.Stalled(start + std::chrono::seconds(c.checkedAt)), c.stalled);
}

// What counts is the last 60 s before the check. In SteadyFlow, at second 120, the arrivals at 70
// and 110 make 1200 bytes and the one at 50 is too old. In PlentyOnceThenATrickle, at 125, the
// 50000 bytes of second 1 are gone and 20 remain. Before a first whole window has passed, silence
// is no stall: 59 s are fine, 60 s are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StallRule,
    ::testing::Values(StallCase{"SilentBeforeAWholeWindow", {}, 59, false},
                      StallCase{"SilentForAWholeWindow", {}, 60, true},
                      StallCase{"AThousandBytesInTheWindow", {{10, 1000}}, 60, false},
                      StallCase{"OneByteShort", {{10, 999}}, 60, true},
                      StallCase{"AByteEveryFortyFiveSeconds", {{45, 1}, {90, 1}, {135, 1}}, 140, true},
                      StallCase{"PlentyOnceThenATrickle", {{1, 50000}, {70, 10}, {100, 10}}, 125, true},
                      StallCase{"SteadyFlow", {{50, 600}, {70, 600}, {110, 600}}, 120, false},
                      StallCase{"OldBytesDoNotCount", {{5, 5000}}, 66, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReplyHeadReader, ReadsTheHeadersThatDecideWhatABodyIs) {
  net::TReplyHeadReader reader;
  for (const char* line : {"HTTP/1.1 301 Moved Permanently\r\n", "Location: /b\r\n", "\r\n"}) reader.Line(line);
  EXPECT_TRUE(reader.Redirecting());
  // The same reader takes the reply that follows the redirect. The header name in small letters
  // must be recognised too.
  for (const char* line :
       {"HTTP/1.1 206 Partial Content\r\n", "content-length: 500\r\n", "Content-Range: bytes 100-599/600\r\n",
        "ETag: \"v1\"\r\n", "Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT\r\n", "\r\n"})
    reader.Line(line);
  const net::TReplyHead& head = reader.Head();
  EXPECT_FALSE(reader.Redirecting()) << "a new reply starts afresh";
  EXPECT_EQ(head.Status, 206);
  EXPECT_EQ(head.ContentLength, std::optional<std::uint64_t>(500));
  EXPECT_EQ(head.RangeStart, std::optional<std::uint64_t>(100));
  EXPECT_EQ(head.RangeEnd, std::optional<std::uint64_t>(599));
  // 600 is the number after the slash in Content-Range; Content-Length, 500, covers only this
  // range.
  EXPECT_EQ(head.ResourceLength(), std::optional<std::uint64_t>(600));
  EXPECT_EQ(head.IfRangeValidator(), "\"v1\"") << "the ETag before the date";
  EXPECT_FALSE(reader.EndsWithTheConnection());
}

// With neither a Content-Length nor chunked coding, an HTTP/1 body runs until the connection
// closes, so its end looks like a broken connection. HTTP/2 marks the end of a body itself, hence
// false without either header.
TEST(ReplyHeadReader, KnowsWhichBodiesOnlyTheConnectionsEndCloses) {
  struct Case {
    std::vector<const char*> lines;
    bool endsWithTheConnection;
  };
  for (const Case& c :
       {Case{{"HTTP/1.1 200 OK\r\n", "Connection: close\r\n"}, true}, Case{{"HTTP/1.0 200 OK\r\n"}, true},
        Case{{"HTTP/1.1 200 OK\r\n", "Content-Length: 0\r\n"}, false},
        Case{{"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: gzip, Chunked\r\n"}, false},
        Case{{"HTTP/2 200\r\n"}, false}}) {
    net::TReplyHeadReader reader;
    for (const char* line : c.lines) reader.Line(line);
    EXPECT_EQ(reader.EndsWithTheConnection(), c.endsWithTheConnection) << c.lines[0];
  }
  // No blank line has closed this head yet, but what was read so far can already be asked for.
  net::TReplyHeadReader dated;
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n",
                           "date: Tue, 02 Jan 2024 00:00:00 GMT\r\n"})
    dated.Line(line);
  EXPECT_EQ(dated.Head().Date, "Tue, 02 Jan 2024 00:00:00 GMT");
  EXPECT_EQ(dated.Head().IfRangeValidator(), "Mon, 01 Jan 2024 00:00:00 GMT");
  EXPECT_EQ(dated.Head().ResourceLength(), std::nullopt);
}

}  // namespace
