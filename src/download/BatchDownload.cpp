#include "BatchDownload.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace download {
namespace {

// Hands the reports to the waiting thread, in the order they came. A
// book's progress, reported for every block, goes over with the next tick
// or its end, the latest only: the waiting thread wakes a few times a
// second, not for every block.
class TPostingObserver final : public TBatchObserver {
 public:
  TPostingObserver(net::TWaiter& waiter, TBatchObserver& target) : waiter_(waiter), target_(target) {}

  void Started(std::size_t book) override {
    waiter_.Post([this, book] { target_.Started(book); });
  }
  void Progress(std::size_t book, const TDownloadProgress& progress) override { pending_[book] = progress; }
  void Ended(std::size_t book, const TDownloadOutcome& outcome) override {
    PostProgress(book);
    waiter_.Post([this, book, outcome] { target_.Ended(book, outcome); });
  }
  void Tick() override {
    while (!pending_.empty()) PostProgress(pending_.begin()->first);
    waiter_.Post([this] { target_.Tick(); });
  }
  void PaceChanged(int count) override {
    waiter_.Post([this, count] { target_.PaceChanged(count); });
  }

 private:
  void PostProgress(std::size_t book) {
    const auto it = pending_.find(book);
    if (it == pending_.end()) return;
    waiter_.Post([this, book, progress = it->second] { target_.Progress(book, progress); });
    pending_.erase(it);
  }

  net::TWaiter& waiter_;
  TBatchObserver& target_;
  std::map<std::size_t, TDownloadProgress> pending_;
};

}  // namespace

TBatchTally::TBatchTally(std::size_t toFetch) : books_(toFetch) {}

void TBatchTally::Progress(std::size_t book, const TDownloadProgress& progress) {
  if (book >= books_.size() || books_[book].Ended) return;
  received_.Report(book, progress.Fetched);
  books_[book].Last = progress;
}

void TBatchTally::Ended(std::size_t book, const TDownloadOutcome& outcome) {
  if (book >= books_.size()) return;
  books_[book].Ended = true;
  books_[book].Arrived = outcome.End == TDownloadEnd::Done;
}

void TBatchTally::Sample(TTransferRate::Clock::time_point now) { rate_.Add(now, received_.Total()); }

TBatchProgress TBatchTally::Now() const {
  TBatchProgress now;
  now.ToFetch = books_.size();
  for (const TBook& book : books_) {
    if (book.Ended) ++now.Ended;
    if (book.Ended && !book.Arrived) continue;
    if (!book.Last.Total) continue;
    now.BytesKnown += *book.Last.Total;
    now.BytesDone += book.Arrived ? *book.Last.Total : std::min(book.Last.Bytes, *book.Last.Total);
  }
  now.Received = received_.Total();
  if (now.Ended < now.ToFetch) {
    now.BytesPerSecond = rate_.BytesPerSecond();
    if (now.BytesPerSecond) now.SecondsLeft = SecondsLeft(*now.BytesPerSecond);
  }
  return now;
}

std::optional<std::int64_t> TBatchTally::SecondsLeft(double bytesPerSecond) const {
  std::uint64_t known = 0;
  std::size_t lengths = 0;
  for (const TBook& book : books_)
    if (book.Last.Total) {
      known += *book.Last.Total;
      ++lengths;
    }
  if (lengths == 0 || bytesPerSecond <= 0) return std::nullopt;
  const std::uint64_t typical = known / lengths;
  std::uint64_t left = 0;
  for (const TBook& book : books_) {
    if (book.Ended) continue;
    const std::uint64_t length = book.Last.Total.value_or(typical);
    left += length - std::min(book.Last.Bytes, length);
  }
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(left) / bytesPerSecond));
}

TBatchDownload::TBatchDownload(std::vector<TBookSource> books, TBatchPace& pace, TRetryPolicy retry,
                               TBatchObserver& observer)
    : books_(std::move(books)), pace_(pace), retry_(std::move(retry)), observer_(observer) {}

TBatchDownload::~TBatchDownload() = default;

void TBatchDownload::Start(net::TTransferLoop& loop, std::function<bool()> interrupted) {
  loop_ = &loop;
  interrupted_ = std::move(interrupted);
  StartMore();
  if (!Over()) tick_ = loop.After(TickInterval, [this] { Tick(); });
}

bool TBatchDownload::Run(net::TTransferLoop& loop, const std::function<bool()>& interrupted) {
  Start(loop, interrupted);
  loop.Run();
  return !Interrupted();
}

bool TBatchDownload::Interrupted() const { return stopped_; }

bool TBatchDownload::Stopping() {
  // Kept once seen: the loop is gone when the caller asks afterwards.
  if (loop_ && loop_->Cancelled()) stopped_ = true;
  return stopped_;
}

bool TBatchDownload::Over() const { return running_ == 0 && !Waiting(); }

bool TBatchDownload::Waiting() const { return !turnedAway_.empty() || downloads_.size() < books_.size(); }

void TBatchDownload::StartMore() {
  // A cancelled loop would end a new download at once, but only after it
  // had made its partial file.
  while (!Stopping() && running_ < static_cast<std::size_t>(pace_.Count()) && Waiting()) {
    ++running_;
    // Those turned away first: they have begun, and may hold bytes.
    if (!turnedAway_.empty()) {
      const std::size_t book = turnedAway_.front();
      turnedAway_.pop_front();
      downloads_[book]->Resume();
      continue;
    }
    const std::size_t book = downloads_.size();
    observer_.Started(book);
    downloads_.push_back(std::make_unique<TBookDownload>(
        books_[book], retry_,
        [this, book](const TDownloadProgress& p) {
          if (pace_.Progress(book, p.Fetched, TPaceKeeper::Clock::now())) Decide();
          observer_.Progress(book, p);
        },
        [this, book](const TDownloadOutcome& outcome) { BookEnded(book, outcome); }));
    if (pace_.Parks()) downloads_.back()->ParkWhenTurnedAway([this, book] { return TurnedAway(book); });
    downloads_.back()->Start(*loop_);
  }
}

void TBatchDownload::BookEnded(std::size_t book, const TDownloadOutcome& outcome) {
  --running_;
  pace_.Stopped(book, TPaceKeeper::Clock::now());
  // Before anyone hears of the last end: nothing is left to wait for.
  if (Over() && tick_) {
    loop_->Forget(*tick_);
    tick_.reset();
  }
  observer_.Ended(book, outcome);
  if (Over()) return;
  Decide();
  // Not from in here: a download that cannot even open its file ends
  // inside Start, and the next one would start inside this one.
  if (Waiting()) loop_->After(std::chrono::milliseconds(0), [this] { StartMore(); });
}

bool TBatchDownload::TurnedAway(std::size_t book) {
  if (Stopping() || !pace_.OthersReceiving(book)) return false;
  pace_.TurnedAway(static_cast<int>(running_));
  --running_;
  pace_.Stopped(book, TPaceKeeper::Clock::now());
  turnedAway_.push_back(book);
  Decide();
  return true;
}

void TBatchDownload::Decide() {
  const int before = pace_.Count();
  if (!pace_.Decide(TPaceKeeper::Clock::now(), Waiting())) return;
  observer_.PaceChanged(pace_.Count());
  if (pace_.Count() > before && Waiting()) loop_->After(std::chrono::milliseconds(0), [this] { StartMore(); });
}

void TBatchDownload::Tick() {
  tick_.reset();
  if (Stopping()) return EndTurnedAway();
  if (interrupted_()) {
    stopped_ = true;
    loop_->Cancel();
    return EndTurnedAway();
  }
  observer_.Tick();
  Decide();
  if (!Over()) tick_ = loop_->After(TickInterval, [this] { Tick(); });
}

void TBatchDownload::EndTurnedAway() {
  // On a cancelled loop a try ends as Cancelled at once.
  while (!turnedAway_.empty()) {
    const std::size_t book = turnedAway_.front();
    turnedAway_.pop_front();
    ++running_;
    downloads_[book]->Resume();
  }
}

bool RunBatchAside(std::vector<TBookSource> books, TBatchPace& pace, const net::TFetchSettings& settings,
                   const TRetryPolicy& retry, const net::TFetchHooks& hooks, TBatchObserver& observer) {
  // The batch's own copy, on the loop's thread, given back once it is over.
  TBatchPace running = pace;
  std::unique_ptr<TPostingObserver> posting;
  std::unique_ptr<TBatchDownload> batch;
  net::RunAside(settings, hooks, [&](net::TTransferLoop& loop, net::TWaiter& waiter) {
    posting = std::make_unique<TPostingObserver>(waiter, observer);
    batch = std::make_unique<TBatchDownload>(std::move(books), running, retry, *posting);
    batch->Start(loop, [] { return false; });
  });
  // The loop is over and its thread joined: the batch is safe to read here.
  pace = running;
  return !(batch && batch->Interrupted());
}

}  // namespace download
