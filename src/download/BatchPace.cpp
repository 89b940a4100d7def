#include "BatchPace.h"

#include <algorithm>

namespace download {

TPaceChoice NextPace(const TPaceView& view, double gain) {
  if (view.TurnedAwayAt) {
    const int count = std::clamp(std::min(view.Count, *view.TurnedAwayAt - 1), LeastPace, MostPace);
    return {count, count};
  }
  if (!view.Rate) return {view.Count, view.Ceiling};
  if (view.RateBelow && *view.Rate < gain * *view.RateBelow) {
    const int count = std::max(LeastPace, view.Count - 1);
    return {count, count};
  }
  if (view.Count < std::min(view.Ceiling, MostPace)) return {view.Count + 1, view.Ceiling};
  return {view.Count, view.Ceiling};
}

TBatchPace::TBatchPace(TPaceRules rules, int count) : rules_(rules), count_(std::clamp(count, LeastPace, MostPace)) {}

TBatchPace TBatchPace::Fixed(int jobs) {
  TBatchPace pace({}, jobs);
  pace.fixed_ = true;
  return pace;
}

void TBatchPace::SetCount(int count) { count_ = std::clamp(count, LeastPace, MostPace); }

}  // namespace download
