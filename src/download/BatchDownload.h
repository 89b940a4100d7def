#pragma once
// Many books' downloads on one transfer loop, a few at a time: each one the
// single book's download engine, started as another ends, as many at once
// as the batch's pace says. The companion runs it on its own thread; the
// window runs it aside while its event loop goes on (RunBatchAside).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BatchPace.h"
#include "BookDownload.h"
#include "PaceKeeper.h"
#include "ReceivedBytes.h"
#include "TransferRate.h"
#include "net/FetchUrl.h"
#include "net/TransferLoop.h"

namespace download {

// Hears about the books, by their place in the batch: on the loop's thread,
// or, through RunBatchAside, on the waiting caller's.
class TBatchObserver {
 public:
  virtual ~TBatchObserver() = default;
  virtual void Started(std::size_t book) = 0;
  virtual void Progress(std::size_t book, const TDownloadProgress& progress) = 0;
  virtual void Ended(std::size_t book, const TDownloadOutcome& outcome) = 0;
  // Every TickInterval while the batch runs: time to redraw.
  virtual void Tick() = 0;
  // The batch now runs `count` books at once.
  virtual void PaceChanged(int /*count*/) {}
};

// How far a batch has got, as a window shows it.
struct TBatchProgress {
  std::size_t Ended = 0;    // books whose download ended, however
  std::size_t ToFetch = 0;  // books in the batch
  // Over the books whose length a reply has told: the bytes they have and
  // the bytes they will have. A book that ended counts whole when it
  // arrived and not at all when it did not.
  std::uint64_t BytesDone = 0;
  std::uint64_t BytesKnown = 0;
  // The bytes the books have received in this batch, and, while books are
  // still to come, how fast they come over the last few seconds and how
  // long the rest takes at that rate (books of unknown length counted as
  // long as the known ones on average).
  std::uint64_t Received = 0;
  std::optional<double> BytesPerSecond = std::nullopt;
  std::optional<std::int64_t> SecondsLeft = std::nullopt;

  bool operator==(const TBatchProgress&) const = default;
};

// Sums a batch's reports into its progress. Fed the observer's calls, and
// the time now and then for the rate.
class TBatchTally {
 public:
  explicit TBatchTally(std::size_t toFetch);

  void Progress(std::size_t book, const TDownloadProgress& progress);
  void Ended(std::size_t book, const TDownloadOutcome& outcome);
  // The bytes received by `now`, for the rate.
  void Sample(TTransferRate::Clock::time_point now);
  TBatchProgress Now() const;

 private:
  struct TBook {
    TDownloadProgress Last;
    bool Ended = false;
    bool Arrived = false;
  };
  std::optional<std::int64_t> SecondsLeft(double bytesPerSecond) const;

  std::vector<TBook> books_;
  TReceivedBytes received_;
  TTransferRate rate_;
};

class TBatchDownload {
 public:
  static constexpr std::chrono::milliseconds TickInterval{100};

  // `pace` says how many run at once; one of its own changes as the batch
  // goes and keeps the count the batch ended with. It outlives the batch.
  TBatchDownload(std::vector<TBookSource> books, TBatchPace& pace, TRetryPolicy retry, TBatchObserver& observer);
  ~TBatchDownload();
  TBatchDownload(const TBatchDownload&) = delete;
  TBatchDownload& operator=(const TBatchDownload&) = delete;

  // Starts the first downloads and the ticks on `loop`, for a caller that
  // runs the loop itself. Downloads go on, as many at once as the pace
  // says, until all have ended or `interrupted` says to stop or the loop is
  // cancelled: the running downloads, and those waiting to try again, then
  // end as Cancelled, keeping their partial files, and the rest never
  // start. Once the last download has ended the batch leaves no timer on
  // the loop.
  void Start(net::TTransferLoop& loop, std::function<bool()> interrupted);
  // Start, then the loop until the batch is over. Returns false when
  // interrupted.
  bool Run(net::TTransferLoop& loop, const std::function<bool()>& interrupted);
  // Whether the batch was stopped before every book had its turn.
  bool Interrupted() const;

 private:
  // Whether the batch stops, by an interrupt or a cancelled loop.
  bool Stopping();
  // Every book has had its turn and ended.
  bool Over() const;
  // Books turned away, or not started yet.
  bool Waiting() const;
  void StartMore();
  void BookEnded(std::size_t book, const TDownloadOutcome& outcome);
  // The server turned `book` away: true when it waits for a place again.
  bool TurnedAway(std::size_t book);
  void Decide();
  void Tick();
  // For a batch that stops: the books turned away end too.
  void EndTurnedAway();

  std::vector<TBookSource> books_;
  TPaceKeeper pace_;
  TRetryPolicy retry_;
  TBatchObserver& observer_;
  net::TTransferLoop* loop_ = nullptr;
  std::function<bool()> interrupted_;
  // A download reports its end from inside itself, so it stays here, done,
  // until the batch is over.
  std::vector<std::unique_ptr<TBookDownload>> downloads_;
  std::deque<std::size_t> turnedAway_;  // to start again, first come first
  std::size_t running_ = 0;
  std::optional<net::TTransferLoop::TTimer> tick_;
  bool stopped_ = false;
};

// Runs a batch on a transfer loop on a thread of its own while the calling
// thread waits through hooks.Waiter, every report of `observer` running on
// the calling thread; hooks.Cancel stops it as an interrupt does. Returns
// once every download has ended: false when cancelled. `pace` is the
// caller's, read and written on the calling thread only: a window keeps it
// from one batch to the next.
bool RunBatchAside(std::vector<TBookSource> books, TBatchPace& pace, const net::TFetchSettings& settings,
                   const TRetryPolicy& retry, const net::TFetchHooks& hooks, TBatchObserver& observer);

}  // namespace download
