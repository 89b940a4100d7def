#include "StallClock.h"

#include <algorithm>

namespace net {

TStallClock::TStallClock(std::chrono::milliseconds window, std::uint64_t bytes, Clock::time_point start)
    : window_(window),
      bytes_(bytes),
      start_(start),
      bucket_(std::max<Clock::duration>(window / 60, std::chrono::milliseconds(1))) {}

// Arrivals are kept in buckets of a sixtieth of the window, so a fast
// transfer keeps a few dozen samples, not one per block: the count at a
// bucket's last arrival stands for the whole bucket, which can only make the
// rule later, never wrongly earlier.
void TStallClock::Arrived(std::size_t bytes, Clock::time_point now) {
  arrived_ += bytes;
  if (samples_.empty() || now - bucketStart_ >= bucket_) {
    samples_.emplace_back(now, arrived_);
    bucketStart_ = now;
  } else {
    samples_.back() = {now, arrived_};
  }
}

bool TStallClock::Stalled(Clock::time_point now) {
  if (now - start_ < window_) return false;
  const Clock::time_point windowStart = now - window_;
  while (samples_.size() >= 2 && samples_[1].first <= windowStart) samples_.pop_front();
  const std::uint64_t before = !samples_.empty() && samples_.front().first <= windowStart ? samples_.front().second : 0;
  return arrived_ - before < bytes_;
}

}  // namespace net
