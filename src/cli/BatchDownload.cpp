/*
 * Runs the batch from callbacks on a single loop: each ended download queues a call that fills the
 * free places, and a repeating timer redraws and polls for interruption. Books start in order, so
 * the number of downloads created is also the index of the next book.
 */
#include "BatchDownload.h"

namespace cli {

TBatchDownload::TBatchDownload(std::vector<download::TBookSource> books, int jobs, download::TRetryPolicy retry,
                               TBatchObserver& observer)
    : books_(std::move(books)), jobs_(jobs), retry_(std::move(retry)), observer_(observer) {}

TBatchDownload::~TBatchDownload() = default;

bool TBatchDownload::Run(net::TTransferLoop& loop, const std::function<bool()>& interrupted) {
  loop_ = &loop;
  interrupted_ = interrupted;
  StartMore();
  loop.After(TickInterval, [this] { Tick(); });
  loop.Run();
  return !stopped_;
}

void TBatchDownload::StartMore() {
  while (!stopped_ && running_ < static_cast<std::size_t>(jobs_) && downloads_.size() < books_.size()) {
    const std::size_t book = downloads_.size();
    // Counted before Start, since a download may end inside it and count itself down again.
    ++running_;
    observer_.Started(book);
    downloads_.push_back(std::make_unique<download::TBookDownload>(
        books_[book], retry_, [this, book](const download::TDownloadProgress& p) { observer_.Progress(book, p); },
        [this, book](const download::TDownloadOutcome& outcome) {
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
  if (stopped_) return;
  if (interrupted_()) {
    // Set before the cancelling, so that a StartMore queued by an ending download starts nothing.
    stopped_ = true;
    loop_->Cancel();
    return;
  }
  observer_.Tick();
  // The timer is not set again once every book has started and ended, so it does not keep the loop
  // busy.
  if (running_ > 0 || downloads_.size() < books_.size()) loop_->After(TickInterval, [this] { Tick(); });
}

}  // namespace cli
