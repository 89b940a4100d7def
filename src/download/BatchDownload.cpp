#include "BatchDownload.h"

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
  if (book < books_.size() && !books_[book].Ended) books_[book].Last = progress;
}

void TBatchTally::Ended(std::size_t book, const TDownloadOutcome& outcome) {
  if (book >= books_.size()) return;
  books_[book].Ended = true;
  books_[book].Arrived = outcome.End == TDownloadEnd::Done;
}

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
  return now;
}

TBatchDownload::TBatchDownload(std::vector<TBookSource> books, int jobs, TRetryPolicy retry, TBatchObserver& observer)
    : books_(std::move(books)), jobs_(jobs), retry_(std::move(retry)), observer_(observer) {}

TBatchDownload::~TBatchDownload() = default;

void TBatchDownload::Start(net::TTransferLoop& loop, std::function<bool()> interrupted) {
  loop_ = &loop;
  interrupted_ = std::move(interrupted);
  StartMore();
  loop.After(TickInterval, [this] { Tick(); });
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

void TBatchDownload::StartMore() {
  // A cancelled loop would end a new download at once, but only after it
  // had made its partial file.
  while (!Stopping() && running_ < static_cast<std::size_t>(jobs_) && downloads_.size() < books_.size()) {
    const std::size_t book = downloads_.size();
    ++running_;
    observer_.Started(book);
    downloads_.push_back(std::make_unique<TBookDownload>(
        books_[book], retry_, [this, book](const TDownloadProgress& p) { observer_.Progress(book, p); },
        [this, book](const TDownloadOutcome& outcome) {
          --running_;
          observer_.Ended(book, outcome);
          // Not from in here: a download that cannot even open its file ends
          // inside Start, and the next one would start inside this one.
          loop_->After(std::chrono::milliseconds(0), [this] { StartMore(); });
        }));
    downloads_.back()->Start(*loop_);
  }
}

void TBatchDownload::Tick() {
  if (Stopping()) return;
  if (interrupted_()) {
    stopped_ = true;
    loop_->Cancel();
    return;
  }
  observer_.Tick();
  if (running_ > 0 || downloads_.size() < books_.size()) loop_->After(TickInterval, [this] { Tick(); });
}

bool RunBatchAside(std::vector<TBookSource> books, int jobs, const net::TFetchSettings& settings,
                   const TRetryPolicy& retry, const net::TFetchHooks& hooks, TBatchObserver& observer) {
  std::unique_ptr<TPostingObserver> posting;
  std::unique_ptr<TBatchDownload> batch;
  net::RunAside(settings, hooks, [&](net::TTransferLoop& loop, net::TWaiter& waiter) {
    posting = std::make_unique<TPostingObserver>(waiter, observer);
    batch = std::make_unique<TBatchDownload>(std::move(books), jobs, retry, *posting);
    batch->Start(loop, [] { return false; });
  });
  // The loop is over and its thread joined: the batch is safe to read here.
  return !(batch && batch->Interrupted());
}

}  // namespace download
