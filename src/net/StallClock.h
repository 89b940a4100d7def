#pragma once
// The stall rule's bookkeeping: a transfer has stalled when fewer than a
// number of bytes arrived in the last window of time. Each byte no longer
// restarts a clock, so a server that sends a byte a minute is as stuck as a
// silent one.

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

namespace net {

class TStallClock {
 public:
  using Clock = std::chrono::steady_clock;

  TStallClock(std::chrono::milliseconds window, std::uint64_t bytes, Clock::time_point start = Clock::now());

  void Arrived(std::size_t bytes, Clock::time_point now = Clock::now());
  // Whether fewer than the rule's bytes arrived in the window before `now`;
  // never before a whole window has passed since the start.
  bool Stalled(Clock::time_point now = Clock::now());

 private:
  std::chrono::milliseconds window_;
  std::uint64_t bytes_;
  Clock::time_point start_;
  Clock::duration bucket_;
  Clock::time_point bucketStart_;
  std::uint64_t arrived_ = 0;
  // The running count at the last arrival of each bucket.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

}  // namespace net
