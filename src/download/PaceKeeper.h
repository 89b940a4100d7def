#pragma once
// Keeps a batch's pace while it runs: measures the books' combined rate at
// the current count and, at each point the batch decides at, asks
// NextPace for the next count. Fed by the batch on its loop's thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "BatchPace.h"
#include "ReceivedBytes.h"

namespace download {

class TPaceKeeper {
 public:
  using Clock = std::chrono::steady_clock;

  // Changes `pace`'s count as the batch goes; `pace` outlives the keeper.
  explicit TPaceKeeper(TBatchPace& pace) : pace_(pace) {}

  int Count() const { return pace_.Count(); }
  // Whether a book the server turns away waits for a place in the batch:
  // only with a pace of its own, which then runs fewer at once. A fixed
  // count would send it straight back into the same crowd.
  bool Parks() const { return !pace_.IsFixed(); }
  // Whether books other than `book` are receiving: a server that turns a
  // book away while it serves others takes no more at once; one that
  // serves nobody is down, and more waiting would not help.
  bool OthersReceiving(std::size_t book) const { return receiving_.size() > receiving_.count(book); }

  // True once the count has been measured long enough for a choice still
  // open: time to Decide, without waiting for a book's end or a tick.
  // `fetched`: the bytes the book's download has received (TDownloadProgress).
  bool Progress(std::size_t book, std::uint64_t fetched, Clock::time_point now);
  // The book no longer runs: it ended, or was turned away.
  void Stopped(std::size_t book, Clock::time_point now);
  // A book was turned away while `running` ran, itself included.
  void TurnedAway(int running);
  // At a book's end, a tick, or a book turned away: `waiting` says whether
  // books wait for a place, without which one more at once has nothing to
  // fetch. Returns whether the count changed.
  bool Decide(Clock::time_point now, bool waiting);

 private:
  // The books are measured only while the count is full: every place holds
  // a book that has begun to receive. Between one book's end and the next
  // one's first bytes (a request, maybe a handshake) a line that limits
  // each connection carries less and a shared one does not: measured
  // through such gaps, a count would look better or worse for the share of
  // gaps it happened to hold.
  bool Full() const { return static_cast<int>(receiving_.size()) >= pace_.Count(); }
  void NoteFullness(Clock::time_point now);
  Clock::duration Measured(Clock::time_point now) const;
  // Whether the count has been measured for as long and as many bytes as
  // the rules ask.
  bool Enough(Clock::time_point now) const;
  // Whether a measurement may still change the count.
  bool Open() const;

  TBatchPace& pace_;
  int ceiling_ = MostPace;
  std::optional<TMeasuredCount> below_;
  std::optional<int> turnedAwayAt_;
  TReceivedBytes received_;
  std::set<std::size_t> receiving_;  // running books that have had bytes
  // At this count: how long it was full, since when it is, and the bytes
  // that came meanwhile.
  Clock::duration fullFor_{};
  std::optional<Clock::time_point> fullSince_;
  std::uint64_t bytesWhileFull_ = 0;
};

}  // namespace download
