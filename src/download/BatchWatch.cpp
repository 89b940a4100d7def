/*
 * Turns a batch's callbacks into panel text and a closing summary. Each event updates the shared
 * tally first, and the text is then built from it, except in Progress, which leaves that to a
 * later call.
 */
#include "BatchWatch.h"

#include "text/CodePage.h"

namespace download {

TBatchWatch::TBatchWatch(std::size_t toFetch, std::function<void(std::string_view activity)> activity,
                         std::function<void(std::size_t book, const TDownloadOutcome& outcome)> bookEnded)
    : tally_(toFetch), activity_(std::move(activity)), bookEnded_(std::move(bookEnded)) {}

void TBatchWatch::Started(std::size_t) { ShowActivity(); }

// Every block reports: the text is renewed at the next tick.
void TBatchWatch::Progress(std::size_t book, const TDownloadProgress& progress) { tally_.Progress(book, progress); }

void TBatchWatch::Ended(std::size_t book, const TDownloadOutcome& outcome) {
  tally_.Ended(book, outcome);
  switch (outcome.End) {
    case TDownloadEnd::Done: arrived_.push_back(book); break;
    case TDownloadEnd::Cancelled: break;
    case TDownloadEnd::Failed:
    case TDownloadEnd::FileError:
      if (failed_++ == 0) {
        failedUrl_ = outcome.Url;
        firstReason_ = outcome.End == TDownloadEnd::Failed ? outcome.Reason : gbk::Literal("无法写入文件");
      }
      // Kept apart from the first failure: if book 2 ends Failed and book 5 FileError, the reason
      // and address are book 2's, the error book 5's.
      if (outcome.End == TDownloadEnd::FileError && !fileError_) fileError_ = outcome.Error;
      break;
  }
  // The book is already counted in the tally and the totals when this hook runs.
  if (bookEnded_) bookEnded_(book, outcome);
  ShowActivity();
  if (progress_) progress_(tally_.Now());
}

void TBatchWatch::Tick() {
  tally_.Sample(TTransferRate::Clock::now());
  ShowActivity();
  if (progress_) progress_(tally_.Now());
}

TBatchEnd TBatchWatch::End(std::size_t alreadyThere) const {
  return {arrived_.size(), failed_, alreadyThere, firstReason_};
}

void TBatchWatch::ShowActivity() {
  std::string text = BatchActivityText(tally_.Now());
  // shown_ starts empty, so the first text that is not empty gets through.
  if (text == shown_) return;
  shown_ = std::move(text);
  if (activity_) activity_(shown_);
}

}  // namespace download
