#pragma once
// How fast a download, or a batch of them, goes and how long it still
// needs, from the byte counts it reported: the average over the last few
// seconds, so a pause shows soon and one fast block does not.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace download {

class TTransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds Window{3};

  // The download's byte count at `now`. A count below the last one (the
  // server sent the book again from its start) begins a new measurement.
  void Add(Clock::time_point now, std::uint64_t bytes);

  // Bytes per second over the window; nothing until two counts are apart
  // in time.
  std::optional<double> BytesPerSecond() const;
  // Seconds until `total` bytes, at the current rate.
  std::optional<std::int64_t> SecondsLeft(std::uint64_t total) const;

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

}  // namespace download
