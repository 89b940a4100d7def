#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "download/BatchDownload.h"
#include "download/BatchWatch.h"
#include "download/PartialFile.h"
#include "support/BatchFixture.h"
#include "support/BookServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using download::TDownloadEnd;

// Notes what the batch reports.
class Recorder final : public download::TBatchObserver {
 public:
  void Started(std::size_t book) override {
    started.push_back(book);
    // The book just starting is already in started, so it counts: with 3 started and 1 ended, 2
    // are running.
    mostRunning = std::max(mostRunning, static_cast<int>(started.size() - ends.size()));
  }
  // A set, so repeated reports from one book count once and its size is the number of books that
  // have made progress.
  void Progress(std::size_t book, const download::TDownloadProgress&) override { progressed.insert(book); }
  void Ended(std::size_t book, const download::TDownloadOutcome& outcome) override {
    ends.emplace_back(book, outcome.End);
  }
  void Tick() override { ++ticks; }

  std::vector<std::size_t> started;
  std::vector<std::pair<std::size_t, TDownloadEnd>> ends;
  int mostRunning = 0;
  std::set<std::size_t> progressed;
  int ticks = 0;
};

class BatchDownloadTest : public BatchFixture {};

// mostAtOnce is the smaller of jobs and books: 8 jobs for 5 books can overlap only 5 times.
struct JobsCase {
  int jobs;
  int books;
  int mostAtOnce;  // at the server
};

class BatchJobs : public BatchDownloadTest, public ::testing::WithParamInterface<JobsCase> {};

TEST_P(BatchJobs, NeverMoreAtOnceThanAskedAndEveryBookArrives) {
  const JobsCase& c = GetParam();
  BookServer server(dir_ / "ca.pem", Pdf(200000));
  // As many as may run at once meet at the server; slow enough that every
  // download started overlaps the others, so one too many would be seen,
  // and that each takes longer than a tick (13 pieces, a pause after each).
  server.AnswerTogether(c.mostAtOnce);
  server.SetPace(10ms);
  Recorder recorder;
  download::TBatchPace pace = download::TBatchPace::Fixed(c.jobs);
  download::TBatchDownload batch(Sources(server, c.books), pace, {}, recorder);
  net::TTransferLoop loop(settings_);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  EXPECT_EQ(server.MostAtOnce(), c.mostAtOnce);
  EXPECT_EQ(recorder.mostRunning, c.mostAtOnce);
  ASSERT_EQ(recorder.ends.size(), static_cast<std::size_t>(c.books));
  for (const auto& [book, end] : recorder.ends) EXPECT_EQ(end, TDownloadEnd::Done) << "book " << book;
  for (int k = 0; k < c.books; ++k)
    EXPECT_TRUE(ReadFileBytes(books_ / ("book-" + std::to_string(k) + ".pdf")) == server.Book()) << k;
  EXPECT_GT(recorder.ticks, 0);
}

// The test name is built from jobs alone, so two cases with the same jobs value would clash.
INSTANTIATE_TEST_SUITE_P(Jobs, BatchJobs, ::testing::Values(JobsCase{1, 3, 1}, JobsCase{3, 7, 3}, JobsCase{8, 5, 5}),
                         [](const auto& p) { return "Jobs" + std::to_string(p.param.jobs); });

// What Ctrl+C does to a batch: the running downloads end with their partial
// files kept, and no further one starts.
TEST_F(BatchDownloadTest, AnInterruptEndsTheRunningAndStartsNoMore) {
  BookServer server(dir_ / "ca.pem", Pdf(2000000));
  server.SetPace(10ms);
  Recorder recorder;
  download::TBatchPace pace = download::TBatchPace::Fixed(2);
  download::TBatchDownload batch(Sources(server, 4), pace, {}, recorder);
  net::TTransferLoop loop(settings_);

  // Once both running downloads have bytes worth keeping.
  EXPECT_FALSE(batch.Run(loop, [&] { return recorder.progressed.size() == 2; }));

  EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1}));
  std::sort(recorder.ends.begin(), recorder.ends.end());
  EXPECT_EQ(recorder.ends, (std::vector<std::pair<std::size_t, TDownloadEnd>>{{0, TDownloadEnd::Cancelled},
                                                                              {1, TDownloadEnd::Cancelled}}));
  for (int k = 0; k < 4; ++k) {
    const auto book = books_ / ("book-" + std::to_string(k) + ".pdf");
    EXPECT_FALSE(std::filesystem::exists(book)) << k;
    EXPECT_EQ(std::filesystem::exists(download::TPartialFile::PartialPathOf(book)), k < 2) << k;
  }
}

// Once the last book has ended nothing of the batch is left on the loop: the
// loop ends with that book, not at the next tick.
TEST_F(BatchDownloadTest, NoTimerWaitsAfterTheLastBook) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  net::TTransferLoop loop(settings_);
  class LastEnd final : public download::TBatchObserver {
   public:
    LastEnd(net::TTransferLoop& loop, std::size_t books) : loop_(loop), books_(books) {}
    void Started(std::size_t) override { events.push_back("start"); }
    void Progress(std::size_t, const download::TDownloadProgress&) override {}
    void Ended(std::size_t, const download::TDownloadOutcome&) override {
      events.push_back("end");
      if (++ended_ == books_) timersAtTheLastEnd = loop_.PendingTimers();
    }
    void Tick() override { events.push_back("tick"); }

    std::vector<std::string> events;
    std::optional<std::size_t> timersAtTheLastEnd;

   private:
    net::TTransferLoop& loop_;
    std::size_t books_;
    std::size_t ended_ = 0;
  } observer(loop, 3);
  download::TBatchPace pace;
  download::TBatchDownload batch(Sources(server, 3), pace, {}, observer);

  EXPECT_TRUE(batch.Run(loop, [] { return false; }));

  EXPECT_EQ(observer.timersAtTheLastEnd, 0u);
  ASSERT_FALSE(observer.events.empty());
  EXPECT_EQ(observer.events.back(), "end") << ::testing::PrintToString(observer.events);
}

// A batch's progress from its books' reports: books ended of those to
// fetch, and bytes over the books whose length is known, a book that
// failed leaving the sum; the bytes received in the batch, from each
// book's own count of what it received (a resumed book's file holds more).
struct TallyCase {
  const char* name;
  std::vector<std::pair<std::size_t, download::TDownloadProgress>> progress;
  std::vector<std::pair<std::size_t, TDownloadEnd>> ends;
  download::TBatchProgress expected;
};

class BatchTally : public ::testing::TestWithParam<TallyCase> {};

TEST_P(BatchTally, SumsTheBooksReports) {
  const TallyCase& c = GetParam();
  // Three books to fetch, hence the 3 in every expected value, even where only one or two report.
  download::TBatchTally tally(3);
  for (const auto& [book, progress] : c.progress) tally.Progress(book, progress);
  for (const auto& [book, end] : c.ends) {
    download::TDownloadOutcome outcome;
    // Only the end is set, so the byte counts expected must come from the progress reports given
    // before.
    outcome.End = end;
    tally.Ended(book, outcome);
  }
  EXPECT_EQ(tally.Now(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTally,
    ::testing::Values(TallyCase{"Nothing", {}, {}, {0, 3, 0, 0}},
                      TallyCase{"LengthsKnown", {{0, {100, 400, 100}}, {1, {50, 600, 50}}}, {}, {0, 3, 150, 1000, 150}},
                      TallyCase{"UnknownLengthLeftOut",
                                {{0, {100, 400, 100}}, {1, {50, std::nullopt, 50}}},
                                {},
                                {0, 3, 100, 400, 150}},
                      TallyCase{"ArrivedCountsWhole",
                                {{0, {390, 400, 390}}, {1, {50, 600, 50}}},
                                {{0, TDownloadEnd::Done}},
                                {1, 3, 450, 1000, 440}},
                      TallyCase{"FailedLeavesTheSum",
                                {{0, {100, 400, 100}}, {1, {50, 600, 50}}},
                                {{1, TDownloadEnd::Failed}},
                                {1, 3, 100, 400, 150}},
                      TallyCase{"ProgressAfterTheEndIgnored",
                                {{0, {400, 400, 400}}},
                                {{0, TDownloadEnd::Done}, {2, TDownloadEnd::Cancelled}},
                                {2, 3, 400, 400, 400}},
                      TallyCase{"ResumedCountsWhatItReceived",
                                {{0, {68192, 100000, 8192}}, {0, {90000, 100000, 30000}}},
                                {},
                                {0, 3, 90000, 100000, 30000}},
                      TallyCase{"SentAgainFromItsStart",
                                {{0, {5000, 100000, 5000}}, {0, {9000, 100000, 9000}}, {0, {3000, 100000, 12000}}},
                                {},
                                {0, 3, 3000, 100000, 12000}}),
    [](const auto& p) { return std::string(p.param.name); });

// The rate over the last seconds and the time the rest takes at it, books
// of unknown length (or not begun) as long as the known ones on average;
// neither once every book has ended.
TEST(BatchTallyRate, TellsTheRateAndTheTimeLeftWhileBooksRemain) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  download::TBatchTally tally(3);
  tally.Progress(0, {1000, 4000, 1000});
  tally.Progress(1, {1000, 2000, 1000});
  tally.Sample(t0);
  EXPECT_EQ(tally.Now().BytesPerSecond, std::nullopt) << "one sample is no rate";
  EXPECT_EQ(tally.Now().SecondsLeft, std::nullopt);
  tally.Progress(0, {3000, 4000, 3000});
  tally.Progress(1, {2000, 2000, 2000});
  tally.Sample(t0 + 1s);
  const download::TBatchProgress now = tally.Now();
  EXPECT_EQ(now.Received, 5000u);
  EXPECT_EQ(now.BytesPerSecond, 3000.0);
  // 1000 of the first, none of the second, 3000 of the third.
  EXPECT_EQ(now.SecondsLeft, 2);
  download::TDownloadOutcome done;
  done.End = TDownloadEnd::Done;
  for (std::size_t book = 0; book < 3; ++book) tally.Ended(book, done);
  tally.Sample(t0 + 2s);
  EXPECT_EQ(tally.Now().BytesPerSecond, std::nullopt);
  EXPECT_EQ(tally.Now().SecondsLeft, std::nullopt);
}

// A window that watches the batch's progress hears it at each tick and
// each book's end: before a second sample there is no rate, and once every
// book has ended only the bytes stay.
TEST(BatchWatch, TellsTheProgressAtEachTickAndEnd) {
  std::vector<download::TBatchProgress> heard;
  download::TBatchWatch watch(2, nullptr, nullptr);
  watch.WatchProgress([&](const download::TBatchProgress& progress) { heard.push_back(progress); });
  watch.Started(0);
  watch.Progress(0, {5000, 100000, 5000});
  watch.Tick();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.back().Received, 5000u);
  EXPECT_EQ(heard.back().BytesPerSecond, std::nullopt);
  watch.Progress(0, {100000, 100000, 100000});
  download::TDownloadOutcome outcome;
  outcome.End = TDownloadEnd::Done;
  watch.Ended(0, outcome);
  watch.Started(1);
  watch.Progress(1, {8000, 100000, 8000});
  outcome.End = TDownloadEnd::Failed;
  watch.Ended(1, outcome);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard.back().Received, 108000u);
  EXPECT_EQ(heard.back().Ended, 2u);
  EXPECT_EQ(heard.back().BytesPerSecond, std::nullopt);
  EXPECT_EQ(heard.back().SecondsLeft, std::nullopt);
}

}  // namespace
