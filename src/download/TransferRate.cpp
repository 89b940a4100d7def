/*
 * Keeps timed byte counts in a queue, oldest first, and takes the rate from its two ends; the time
 * left is the remaining bytes over that rate.
 */
#include "TransferRate.h"

#include <cmath>

namespace download {

void TTransferRate::Add(Clock::time_point now, std::uint64_t bytes) {
  // Keeping the higher count would make the unsigned difference in BytesPerSecond wrap.
  if (!samples_.empty() && bytes < samples_.back().second) samples_.clear();
  samples_.emplace_back(now, bytes);
  // Keeps one count from before the window, so the window is always spanned.
  while (samples_.size() > 2 && samples_[1].first <= now - Window) samples_.pop_front();
}

std::optional<double> TTransferRate::BytesPerSecond() const {
  if (samples_.size() < 2) return std::nullopt;
  const double seconds = std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
}

std::optional<std::int64_t> TTransferRate::SecondsLeft(std::uint64_t total) const {
  const auto rate = BytesPerSecond();
  // A stall across all kept samples gives a rate of 0, hence no estimate.
  if (!rate || *rate <= 0 || samples_.empty()) return std::nullopt;
  const std::uint64_t done = samples_.back().second;
  if (done >= total) return 0;
  // Rounds up: 1000 bytes left at 300 a second give 4.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(total - done) / *rate));
}

}  // namespace download
