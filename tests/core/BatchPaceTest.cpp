// How many books a batch runs at once: the choice from measured rates and
// refusals, the measurement on lines in the test's own time, and the batch
// against servers that limit each connection, share one line, or turn a
// client's fifth request away.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "download/BatchDownload.h"
#include "download/BatchPace.h"
#include "download/PaceKeeper.h"
#include "download/PartialFile.h"
#include "support/BatchFixture.h"
#include "support/BookServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using download::TDownloadEnd;
using download::TMeasuredCount;
using download::TPaceChoice;
using download::TPaceView;

struct PaceCase {
  const char* name;
  TPaceView view;
  TPaceChoice next;
};

class NextPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(NextPace, ChoosesFromTheRatesAndRefusals) {
  EXPECT_EQ(download::NextPace(GetParam().view, 1.10), GetParam().next);
}

constexpr double MB = 1e6;

INSTANTIATE_TEST_SUITE_P(
    Cases, NextPace,
    ::testing::Values(
        PaceCase{"NothingMeasuredYet", {.Count = 3}, {3, 8}},
        PaceCase{"FirstMeasureTakesOneMore", {.Count = 3, .Rate = 15 * MB}, {4, 8}},
        PaceCase{"NotYetMeasuredAfterAStep", {.Count = 4, .Below = TMeasuredCount{3, 15 * MB}}, {4, 8}},
        PaceCase{"EachBookKeptItsRateDoublesTheStep",
                 {.Count = 4, .Rate = 20 * MB, .Below = TMeasuredCount{3, 15 * MB}},
                 {6, 8}},
        PaceCase{"NineTenthsKept", {.Count = 4, .Rate = 18 * MB, .Below = TMeasuredCount{3, 15 * MB}}, {6, 8}},
        PaceCase{
            "RisingButSharedTakesOneMore", {.Count = 4, .Rate = 17 * MB, .Below = TMeasuredCount{3, 15 * MB}}, {5, 8}},
        PaceCase{"DoubledStepKeptDoublesAgainUpToTheCap",
                 {.Count = 6, .Rate = 30 * MB, .Below = TMeasuredCount{4, 20 * MB}},
                 {8, 8}},
        PaceCase{"DoubledStepUpToTheCeiling",
                 {.Count = 6, .Ceiling = 7, .Rate = 30 * MB, .Below = TMeasuredCount{4, 20 * MB}},
                 {7, 7}},
        PaceCase{"DoubledStepThatPaysLessTakesOneMore",
                 {.Count = 6, .Rate = 25 * MB, .Below = TMeasuredCount{4, 20 * MB}},
                 {7, 8}},
        PaceCase{"DoubledStepThatDoesNotPayGoesBackWhereItCameFrom",
                 {.Count = 6, .Rate = 21 * MB, .Below = TMeasuredCount{4, 20 * MB}},
                 {4, 4}},
        PaceCase{"JustTheMarginPays", {.Count = 5, .Rate = 22 * MB, .Below = TMeasuredCount{4, 20 * MB}}, {6, 8}},
        PaceCase{"FlatGoesBackForGood", {.Count = 4, .Rate = 15.5 * MB, .Below = TMeasuredCount{3, 15 * MB}}, {3, 3}},
        PaceCase{"FallingGoesBackForGood", {.Count = 5, .Rate = 12 * MB, .Below = TMeasuredCount{4, 15 * MB}}, {4, 4}},
        PaceCase{"SettledStays", {.Count = 3, .Ceiling = 3, .Rate = 30 * MB}, {3, 3}},
        PaceCase{"SeventhPaysForAnEighth", {.Count = 7, .Rate = 35 * MB, .Below = TMeasuredCount{6, 30 * MB}}, {8, 8}},
        PaceCase{"CapOfEight", {.Count = 8, .Rate = 40 * MB, .Below = TMeasuredCount{7, 35 * MB}}, {8, 8}},
        PaceCase{"CapWithoutComparison", {.Count = 8, .Rate = 40 * MB}, {8, 8}},
        PaceCase{"EighthThatDoesNotPay", {.Count = 8, .Rate = 36 * MB, .Below = TMeasuredCount{7, 35 * MB}}, {7, 7}},
        PaceCase{"TurnedAwayGoesBelowTheCrowd",
                 {.Count = 5, .Rate = 20 * MB, .Below = TMeasuredCount{4, 15 * MB}, .TurnedAwayAt = 5},
                 {4, 4}},
        PaceCase{"TurnedAwayWhileFewerRan", {.Count = 6, .TurnedAwayAt = 4}, {3, 3}},
        PaceCase{"TurnedAwayAboveTheCount", {.Count = 4, .Ceiling = 4, .TurnedAwayAt = 5}, {4, 4}},
        PaceCase{"FloorAfterNoGain", {.Count = 2, .Rate = 10 * MB, .Below = TMeasuredCount{1, 10 * MB}}, {1, 1}},
        PaceCase{"FloorWhenTurnedAway", {.Count = 2, .TurnedAwayAt = 2}, {1, 1}},
        PaceCase{"FloorHolds", {.Count = 1, .TurnedAwayAt = 1}, {1, 1}},
        PaceCase{"OneGrowsToTwo", {.Count = 1, .Rate = 5 * MB}, {2, 8}}),
    [](const auto& p) { return std::string(p.param.name); });

using Clock = download::TPaceKeeper::Clock;

// A line in the test's own time: books of 400 kB, each beginning to
// receive 50 ms after it started (a request, a handshake); each book
// receiving gains perBook(books receiving) bytes a second, reported every
// 10 ms. The keeper decides at each book's end, every 100 ms and when a
// report says the count has been measured, as the batch makes it, with
// books always waiting. Returns the counts the pace
// went through.
std::vector<int> CountsOnALine(const std::function<double(int)>& perBook) {
  constexpr double kBookBytes = 400e3;
  download::TBatchPace pace;
  download::TPaceKeeper keeper(pace);
  const Clock::time_point start{};
  struct Book {
    Clock::duration receivesFrom;
    double bytes = 0;
  };
  std::map<std::size_t, Book> running;
  std::size_t next = 0;
  std::vector<int> counts{pace.Count()};
  const auto fill = [&](Clock::duration now) {
    while (static_cast<int>(running.size()) < pace.Count()) running[next++] = {now + 50ms};
  };
  const auto decide = [&](Clock::duration now) {
    if (keeper.Decide(start + now, true)) counts.push_back(pace.Count());
  };
  fill(0ms);
  for (Clock::duration t = 10ms; t <= 4000ms; t += 10ms) {
    int receiving = 0;
    for (const auto& [id, book] : running) receiving += book.receivesFrom <= t;
    const double gain = receiving > 0 ? perBook(receiving) / 100 : 0;
    for (auto it = running.begin(); it != running.end();) {
      Book& book = it->second;
      if (book.receivesFrom > t) {
        ++it;
        continue;
      }
      book.bytes = std::min(kBookBytes, book.bytes + gain);
      if (keeper.Progress(it->first, static_cast<std::uint64_t>(book.bytes), start + t)) decide(t);
      if (book.bytes < kBookBytes) {
        ++it;
        continue;
      }
      keeper.Stopped(it->first, start + t);
      it = running.erase(it);
      decide(t);
    }
    if (t % 100ms == 0ms) decide(t);
    fill(t);
  }
  return counts;
}

struct LineCase {
  const char* name;
  std::function<double(int)> perBook;  // bytes a second for each book, by books receiving
  std::vector<int> counts;
};

class PaceOnALine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PaceOnALine, GoesWhereTheCombinedRateStillRises) {
  EXPECT_EQ(CountsOnALine(GetParam().perBook), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PaceOnALine,
    ::testing::Values(LineCase{"EachConnectionLimited", [](int) { return 1 * MB; }, {3, 4, 6, 8}},
                      LineCase{"FilledByThree", [](int n) { return 3 * MB / n; }, {3, 4, 3}},
                      LineCase{"FilledByFive", [](int n) { return std::min(1 * MB, 5 * MB / n); }, {3, 4, 6, 7, 6}},
                      LineCase{"SlowerBeyondFour", [](int n) { return n <= 4 ? 1 * MB : 0.5 * MB; }, {3, 4, 6, 4}}),
    [](const auto& p) { return std::string(p.param.name); });

// A new book's handshake is no measure of the line: the count's rate is
// measured from the first bytes of the books started for it, for as long as
// the rules say (both the time and the bytes), and only while books wait
// for a place.
TEST(PaceKeeper, MeasuresFromTheNewBooksFirstBytesAndOnlyWhileBooksWait) {
  download::TBatchPace pace({.Measure = 200ms, .MeasureBytes = 400000});
  download::TPaceKeeper keeper(pace);
  const Clock::time_point t{};
  keeper.Progress(0, 8192, t + 10ms);
  keeper.Progress(1, 8192, t + 10ms);
  EXPECT_FALSE(keeper.Decide(t + 500ms, true)) << "the third book has no byte yet";
  keeper.Progress(2, 8192, t + 500ms);
  for (std::size_t book = 0; book < 3; ++book) keeper.Progress(book, 158192, t + 690ms);
  EXPECT_FALSE(keeper.Decide(t + 690ms, true)) << "190 ms are too short a measure";
  EXPECT_TRUE(keeper.Progress(0, 168192, t + 700ms)) << "200 ms and 460 kB are enough: time to decide";
  EXPECT_FALSE(keeper.Decide(t + 700ms, false)) << "no book waits: one more would have nothing to fetch";
  EXPECT_TRUE(keeper.Decide(t + 700ms, true));
  EXPECT_EQ(pace.Count(), 4);
}

// On a slow line a short time holds too few blocks to tell one count from
// the next: the measure also waits for the bytes.
TEST(PaceKeeper, ASlowLineIsMeasuredOverEnoughBytes) {
  download::TBatchPace pace({.Measure = 200ms, .MeasureBytes = 400000});
  download::TPaceKeeper keeper(pace);
  const Clock::time_point t{};
  for (std::size_t book = 0; book < 3; ++book) keeper.Progress(book, 8192, t);
  for (std::size_t book = 0; book < 3; ++book) keeper.Progress(book, 108192, t + 1s);
  EXPECT_FALSE(keeper.Decide(t + 1s, true)) << "300 kB in a second are too few bytes";
  EXPECT_FALSE(keeper.Progress(0, 158192, t + 1100ms));
  EXPECT_TRUE(keeper.Progress(1, 158192, t + 1200ms)) << "400 kB";
  EXPECT_TRUE(keeper.Decide(t + 1200ms, true));
  EXPECT_EQ(pace.Count(), 4);
}

// Turned away, the pace goes below the number that ran then and stays
// there however well the books go after.
// Between a book's end and its successor's first bytes the count is not
// full: what comes then is left out of the measure.
TEST(PaceKeeper, LeavesOutTheGapsBetweenBooks) {
  download::TBatchPace pace({.Measure = 200ms});
  download::TPaceKeeper keeper(pace);
  const Clock::time_point t{};
  for (std::size_t book = 0; book < 3; ++book) keeper.Progress(book, 8192, t);
  for (std::size_t book = 0; book < 3; ++book) keeper.Progress(book, 108192, t + 100ms);
  keeper.Stopped(0, t + 100ms);
  // Two books alone for 200 ms, at twice their pace: a shared line.
  keeper.Progress(1, 508192, t + 300ms);
  keeper.Progress(2, 508192, t + 300ms);
  keeper.Progress(3, 8192, t + 300ms);
  for (std::size_t book = 1; book < 4; ++book) keeper.Progress(book, book == 3 ? 108192 : 608192, t + 400ms);
  EXPECT_TRUE(keeper.Decide(t + 400ms, true));
  EXPECT_EQ(pace.Count(), 4);
  // 3 MB/s, measured over the 200 ms the count was full. Whether four pay
  // is measured against that.
  for (std::size_t book = 1; book < 4; ++book) keeper.Progress(book, book == 3 ? 208192 : 708192, t + 450ms);
  keeper.Progress(4, 8192, t + 450ms);
  // 750 kB/s each for 200 ms.
  const std::map<std::size_t, std::uint64_t> then = {{1, 708192}, {2, 708192}, {3, 208192}, {4, 8192}};
  for (const auto& [book, bytes] : then) keeper.Progress(book, bytes + 150000, t + 650ms);
  EXPECT_TRUE(keeper.Decide(t + 650ms, true));
  EXPECT_EQ(pace.Count(), 3) << "four at 3 MB/s together are no more than three";
}

TEST(PaceKeeper, ATurnedAwayBookLowersTheCountForGood) {
  download::TBatchPace pace({}, 5);
  download::TPaceKeeper keeper(pace);
  const Clock::time_point t{};
  keeper.TurnedAway(5);
  EXPECT_TRUE(keeper.Decide(t, true));
  EXPECT_EQ(pace.Count(), 4);
  for (std::size_t book = 0; book < 4; ++book) keeper.Progress(book, 8192, t + 10ms);
  for (std::size_t book = 0; book < 4; ++book) keeper.Progress(book, 10'008'192, t + 1s);
  EXPECT_FALSE(keeper.Decide(t + 1s, true));
  EXPECT_EQ(pace.Count(), 4);
}

TEST(PaceKeeper, AFixedCountNeverChanges) {
  download::TBatchPace pace = download::TBatchPace::Fixed(6);
  download::TPaceKeeper keeper(pace);
  EXPECT_FALSE(keeper.Parks());
  keeper.TurnedAway(6);
  EXPECT_FALSE(keeper.Decide(Clock::time_point{} + 1s, true));
  EXPECT_EQ(pace.Count(), 6);
}

// Notes what the batch reports, and how many books ran at once.
class PaceRecorder final : public download::TBatchObserver {
 public:
  void Started(std::size_t book) override {
    started.push_back(book);
    ++running;
  }
  void Progress(std::size_t book, const download::TDownloadProgress&) override {
    progressed[book] = true;
    if (progressed.size() == 4 && whenFourReceive) std::exchange(whenFourReceive, nullptr)();
  }
  void Ended(std::size_t book, const download::TDownloadOutcome& outcome) override {
    ends.emplace_back(book, outcome.End);
    --running;
  }
  void Tick() override {}
  void PaceChanged(int count) override { paces.push_back(count); }

  std::vector<std::size_t> started;
  std::vector<std::pair<std::size_t, TDownloadEnd>> ends;
  std::map<std::size_t, bool> progressed;
  std::vector<int> paces;
  int running = 0;
  std::function<void()> whenFourReceive;
};

class BatchPace : public BatchFixture {
 protected:
  void ExpectAllArrived(const PaceRecorder& recorder, BookServer& server, int count) {
    ASSERT_EQ(recorder.ends.size(), static_cast<std::size_t>(count));
    for (const auto& [book, end] : recorder.ends) EXPECT_EQ(end, TDownloadEnd::Done) << "book " << book;
    for (int k = 0; k < count; ++k) EXPECT_TRUE(ReadFileBytes(Book(k)) == server.Book()) << k;
  }
  // A server that takes four at once: six requests meet before any is
  // answered, and the fifth and sixth are turned away with 503 only once
  // the other four books receive.
  static void RefuseTwoOfSixOnceFourReceive(BookServer& server, PaceRecorder& recorder) {
    server.AnswerTogether(6);
    server.RefuseBeyond(4);
    server.HoldRefusals();
    recorder.whenFourReceive = [&server] { server.ReleaseRefusals(); };
  }
};

// Where each connection has a limit of its own, each book more at once
// brings that much more: the batch runs more than it started with, each
// book on a connection of its own over HTTP/1.1. The limit is low enough
// for any machine to reach it on every connection.
TEST_F(BatchPace, GrowsWhereEachConnectionIsLimited) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.SetConnectionRate(250e3);
  PaceRecorder recorder;
  download::TBatchPace pace;
  download::TBatchDownload batch(Sources(server, 40), pace, {}, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  ExpectAllArrived(recorder, server, 40);
  EXPECT_GE(server.MostAtOnce(), 5) << "the pace went through " << ::testing::PrintToString(recorder.paces);
  ASSERT_GE(recorder.paces.size(), 2u);
  EXPECT_EQ(recorder.paces[0], 4);
  // Six where each book kept its rate at four, as it should here; five is
  // still growth on a machine too busy to serve four alike.
  EXPECT_GE(recorder.paces[1], 5);
  for (const std::string& offered : server.OfferedProtocols()) EXPECT_EQ(offered, "http/1.1");
}

// Where one line carries every connection, a fourth book brings nothing:
// the batch goes back to three and stays there.
TEST_F(BatchPace, StaysWhereTheLineIsShared) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.SetLineRate(1e6);
  PaceRecorder recorder;
  download::TBatchPace pace({.Measure = 400ms});
  download::TBatchDownload batch(Sources(server, 30), pace, {}, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  ExpectAllArrived(recorder, server, 30);
  EXPECT_EQ(recorder.paces, (std::vector<int>{4, 3}));
  EXPECT_EQ(pace.Count(), 3);
  EXPECT_LE(server.MostAtOnce(), 4);
}

// A server that takes four at once turns the fifth and sixth request away
// with 503 while it serves the others: the batch goes down to four and
// starts those books again when a place is free, without a try of their
// own (they have none) and without failing them. The six requests meet at
// the server before it answers any, and the 503s wait until the other four
// books receive.
TEST_F(BatchPace, GoesBelowTheServersLimitAndStartsTheTurnedAwayBooksAgain) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.SetConnectionRate(1e6);
  PaceRecorder recorder;
  RefuseTwoOfSixOnceFourReceive(server, recorder);
  download::TBatchPace pace({}, 6);  // as a window's last batch left it
  download::TRetryPolicy noRetries{.Delays = {}};
  download::TBatchDownload batch(Sources(server, 10), pace, noRetries, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  ExpectAllArrived(recorder, server, 10);
  EXPECT_EQ(server.TurnedAway(), 2);
  EXPECT_EQ(recorder.paces, (std::vector<int>{5, 4}));
  EXPECT_EQ(pace.Count(), 4) << "where the next batch starts";
  EXPECT_EQ(server.Requests().size(), 12u) << "each book once, the two turned away once more";
  EXPECT_EQ(recorder.started.size(), 10u) << "a book turned away is still the same book to its watcher";
}

// `--jobs 6` means six: a book turned away is not held back for the batch,
// and with no tries of its own left it fails as any other.
TEST_F(BatchPace, AFixedCountKeepsItsCountWhenTurnedAway) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.SetConnectionRate(1e6);
  server.AnswerTogether(6);
  server.RefuseBeyond(4);
  PaceRecorder recorder;
  download::TBatchPace pace = download::TBatchPace::Fixed(6);
  download::TRetryPolicy noRetries{.Delays = {}};
  download::TBatchDownload batch(Sources(server, 6), pace, noRetries, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  int failed = 0;
  for (const auto& [book, end] : recorder.ends) failed += end == TDownloadEnd::Failed;
  EXPECT_EQ(failed, 2);
  EXPECT_TRUE(recorder.paces.empty());
  EXPECT_EQ(pace.Count(), 6);
}

// A server that turns every book away serves nobody: it is down, not
// crowded, and the books are not held back for a place (with no tries of
// their own left they fail at once, as before).
TEST_F(BatchPace, AServerThatServesNobodyIsNotWaitedFor) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.Script("assets_document", {Reply::Status503});
  PaceRecorder recorder;
  download::TBatchPace pace;
  download::TBatchDownload batch(Sources(server, 5), pace, {.Delays = {}}, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  ASSERT_EQ(recorder.ends.size(), 5u);
  for (const auto& [book, end] : recorder.ends) EXPECT_EQ(end, TDownloadEnd::Failed) << "book " << book;
  EXPECT_TRUE(recorder.paces.empty());
  EXPECT_EQ(server.Requests().size(), 5u);
}

// Ctrl+C while books wait to start again: they end as Cancelled with the
// running ones, and the batch is over.
TEST_F(BatchPace, AnInterruptEndsTheTurnedAwayBooksToo) {
  BookServer server(dir_ / "ca.pem", Pdf(2000000));
  server.SetConnectionRate(100e3);
  PaceRecorder recorder;
  RefuseTwoOfSixOnceFourReceive(server, recorder);
  download::TBatchPace pace({}, 6);
  download::TBatchDownload batch(Sources(server, 8), pace, {}, recorder);
  net::TTransferLoop loop(settings_);

  // Once two were turned away and four have bytes worth keeping.
  EXPECT_FALSE(batch.Run(loop, [&] { return recorder.paces.size() == 2 && recorder.progressed.size() == 4; }));

  ASSERT_EQ(recorder.ends.size(), 6u);
  for (const auto& [book, end] : recorder.ends) EXPECT_EQ(end, TDownloadEnd::Cancelled) << "book " << book;
  EXPECT_EQ(recorder.running, 0);
  int kept = 0;
  for (int k = 0; k < 8; ++k) kept += std::filesystem::exists(download::TPartialFile::PartialPathOf(Book(k)));
  EXPECT_EQ(kept, 4);
}

// The window's batch runs aside: the pace it is given comes back with the
// count the batch ended with, for the window's next batch.
TEST_F(BatchPace, ABatchAsideGivesItsPaceBack) {
  // Long enough books that the four still receive when the 503s go: this
  // watcher hears of their bytes at the batch's next tick.
  BookServer server(dir_ / "ca.pem", Pdf(400000));
  server.SetConnectionRate(500e3);
  PaceRecorder recorder;
  RefuseTwoOfSixOnceFourReceive(server, recorder);
  download::TBatchPace pace({}, 6);

  EXPECT_TRUE(download::RunBatchAside(Sources(server, 8), pace, settings_, {.Delays = {}}, {}, recorder));

  ExpectAllArrived(recorder, server, 8);
  EXPECT_EQ(recorder.paces, (std::vector<int>{5, 4}));
  EXPECT_EQ(pace.Count(), 4);
}

}  // namespace
