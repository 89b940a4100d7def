/*
 * Gathers bytes and time while every place is receiving, and turns them into the rate NextPace
 * weighs. Progress and Stopped keep the set of receiving books, whose size starts and stops the
 * timing; TurnedAway leaves a note for the next Decide. A changed count starts the measurement
 * afresh.
 */
#include "PaceKeeper.h"

#include <algorithm>

namespace download {

bool TPaceKeeper::Progress(std::size_t book, std::uint64_t fetched, Clock::time_point now) {
  const std::uint64_t added = received_.Report(book, fetched);
  // The report that fills the count brings bytes of the gap before it.
  if (fullSince_) bytesWhileFull_ += added;
  if (receiving_.insert(book).second) NoteFullness(now);
  return Open() && Enough(now);
}

void TPaceKeeper::Stopped(std::size_t book, Clock::time_point now) {
  if (receiving_.erase(book) > 0) NoteFullness(now);
}

// Several calls before one Decide keep the smallest: 6, then 4, then 5 leaves 4.
void TPaceKeeper::TurnedAway(int running) {
  turnedAwayAt_ = turnedAwayAt_ ? std::min(*turnedAwayAt_, running) : running;
}

void TPaceKeeper::NoteFullness(Clock::time_point now) {
  if (Full() && !fullSince_) {
    fullSince_ = now;
  } else if (!Full() && fullSince_) {
    fullFor_ += now - *fullSince_;
    fullSince_.reset();
  }
}

TPaceKeeper::Clock::duration TPaceKeeper::Measured(Clock::time_point now) const {
  return fullFor_ + (fullSince_ ? now - *fullSince_ : Clock::duration{});
}

bool TPaceKeeper::Enough(Clock::time_point now) const {
  return Measured(now) >= pace_.Rules().Measure && bytesWhileFull_ >= pace_.Rules().MeasureBytes;
}

// A step up still to be judged keeps the choice open even at the ceiling.
bool TPaceKeeper::Open() const { return !pace_.IsFixed() && (below_ || pace_.Count() < std::min(ceiling_, MostPace)); }

bool TPaceKeeper::Decide(Clock::time_point now, bool waiting) {
  if (pace_.IsFixed()) return false;
  TPaceView view{pace_.Count(), ceiling_, std::nullopt, below_, turnedAwayAt_};
  turnedAwayAt_.reset();
  const std::chrono::duration<double> measured = Measured(now);
  if (waiting && Enough(now)) view.Rate = static_cast<double>(bytesWhileFull_) / measured.count();
  const TPaceChoice choice = NextPace(view, pace_.Rules().Gain);
  // A measured step is judged once: what comes up next is compared with it,
  // and nothing else is.
  if (view.Rate)
    below_ = choice.Count > view.Count ? std::optional<TMeasuredCount>({view.Count, *view.Rate}) : std::nullopt;
  ceiling_ = choice.Ceiling;
  if (choice.Count == view.Count) return false;
  // A step down without a measured rate would otherwise leave the old comparison standing.
  if (choice.Count < view.Count) below_.reset();
  pace_.SetCount(choice.Count);
  fullFor_ = {};
  fullSince_.reset();
  bytesWhileFull_ = 0;
  // Books already receiving may fill the new count, so its timing must start now, not at the next
  // change in the set.
  NoteFullness(now);
  return true;
}

}  // namespace download
