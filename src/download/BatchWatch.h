#pragma once
// A window's watch over a batch of downloads: the activity panel's text as
// the batch goes on, each book's end as it comes, and what the end of the
// batch says. Every window that runs a batch watches it so.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchDownload.h"
#include "BatchText.h"

namespace download {

class TBatchWatch final : public TBatchObserver {
 public:
  // `activity` gets the activity panel's text (GBK) when it changes;
  // `bookEnded` each book's end, by its place in the batch.
  TBatchWatch(std::size_t toFetch, std::function<void(std::string_view activity)> activity,
              std::function<void(std::size_t book, const TDownloadOutcome& outcome)> bookEnded);

  void Started(std::size_t book) override;
  void Progress(std::size_t book, const TDownloadProgress& progress) override;
  void Ended(std::size_t book, const TDownloadOutcome& outcome) override;
  void Tick() override;

  // Also the batch's progress, at each tick and each book's end, for a
  // panel that shows its bytes, its rate and the time left.
  void WatchProgress(std::function<void(const TBatchProgress& progress)> progress) { progress_ = std::move(progress); }

  // The batch's end, with the books that were in the folder before it.
  TBatchEnd End(std::size_t alreadyThere) const;
  // The books that arrived, by their place in the batch.
  const std::vector<std::size_t>& Arrived() const { return arrived_; }
  // The first book a file stopped, for the error report; null when none.
  std::exception_ptr FirstFileError() const { return fileError_; }
  // The address of the first book that failed; empty when none did.
  const std::string& FirstFailedUrl() const { return failedUrl_; }

 private:
  void ShowActivity();

  TBatchTally tally_;
  std::function<void(std::string_view)> activity_;
  std::function<void(const TBatchProgress&)> progress_;
  std::function<void(std::size_t, const TDownloadOutcome&)> bookEnded_;
  std::string shown_;
  std::vector<std::size_t> arrived_;
  std::size_t failed_ = 0;
  std::string firstReason_;
  std::string failedUrl_;
  std::exception_ptr fileError_;
};

}  // namespace download
