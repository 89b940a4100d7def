#pragma once
// Many books' downloads on one transfer loop, a few at a time: each one the
// window's download engine, started as another ends.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "download/BookDownload.h"
#include "net/TransferLoop.h"

namespace cli {

// Hears about the books, by their place in the batch, on the loop's thread.
class TBatchObserver {
 public:
  virtual ~TBatchObserver() = default;
  virtual void Started(std::size_t book) = 0;
  virtual void Progress(std::size_t book, const download::TDownloadProgress& progress) = 0;
  virtual void Ended(std::size_t book, const download::TDownloadOutcome& outcome) = 0;
  // Every TickInterval while the batch runs: time to redraw.
  virtual void Tick() = 0;
};

class TBatchDownload {
 public:
  static constexpr std::chrono::milliseconds TickInterval{100};

  TBatchDownload(std::vector<download::TBookSource> books, int jobs, download::TRetryPolicy retry,
                 TBatchObserver& observer);
  ~TBatchDownload();
  TBatchDownload(const TBatchDownload&) = delete;
  TBatchDownload& operator=(const TBatchDownload&) = delete;

  // Downloads every book, at most `jobs` at once, until all have ended or
  // `interrupted` says to stop: the running downloads then end as
  // Cancelled, keeping their partial files, and the rest never start.
  // Returns false when interrupted.
  bool Run(net::TTransferLoop& loop, const std::function<bool()>& interrupted);

 private:
  void StartMore();
  void Tick();

  std::vector<download::TBookSource> books_;
  int jobs_;
  download::TRetryPolicy retry_;
  TBatchObserver& observer_;
  net::TTransferLoop* loop_ = nullptr;
  std::function<bool()> interrupted_;
  // A download reports its end from inside itself, so it stays here, done,
  // until the batch is over.
  std::vector<std::unique_ptr<download::TBookDownload>> downloads_;
  std::size_t running_ = 0;
  bool stopped_ = false;
};

}  // namespace cli
