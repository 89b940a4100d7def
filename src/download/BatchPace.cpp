/*
 * Picks the number of books to run at once from measured rates. NextPace keeps no state, so a
 * lowered ceiling holds only when it comes back in the next view; TBatchPace just holds a clamped
 * count.
 */
#include "BatchPace.h"

#include <algorithm>

namespace download {

namespace {
// A book's share of the combined rate that counts as kept after a step up.
constexpr double KeptShare = 0.9;
}  // namespace

TPaceChoice NextPace(const TPaceView& view, double gain) {
  if (view.TurnedAwayAt) {
    const int count = std::clamp(std::min(view.Count, *view.TurnedAwayAt - 1), LeastPace, MostPace);
    return {count, count};
  }
  if (!view.Rate) return {view.Count, view.Ceiling};
  int step = 1;
  if (view.Below) {
    const TMeasuredCount& below = *view.Below;
    if (*view.Rate < gain * below.Rate) {
      const int count = std::clamp(below.Count, LeastPace, MostPace);
      return {count, count};
    }
    const double eachBefore = below.Rate / below.Count;
    // Three books at 300 and then four at 380 give 95 each against 100, above the 90 needed, so
    // the step is 2 and six run next.
    if (*view.Rate / view.Count >= KeptShare * eachBefore) step = 2 * (view.Count - below.Count);
  }
  return {std::max(view.Count, std::min(view.Count + step, std::min(view.Ceiling, MostPace))), view.Ceiling};
}

TBatchPace::TBatchPace(TPaceRules rules, int count) : rules_(rules), count_(std::clamp(count, LeastPace, MostPace)) {}

TBatchPace TBatchPace::Fixed(int jobs) {
  TBatchPace pace({}, jobs);
  pace.fixed_ = true;
  return pace;
}

void TBatchPace::SetCount(int count) { count_ = std::clamp(count, LeastPace, MostPace); }

}  // namespace download
