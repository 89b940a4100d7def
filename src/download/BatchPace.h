#pragma once
// How many books a batch downloads at once. A line that limits each
// connection fills only with more of them; a line that a few already fill
// gains nothing from more; a server that takes only so many at once turns
// the rest away. So a batch finds its own count: it starts at a few, runs
// one more while one more raises the books' combined rate by a clear
// margin, and goes back down when it no longer does or the server turns a
// book away. Where a step brought each book as much as before, the line
// limits each connection and the next step is twice as long: a batch of a
// second or two would otherwise spend most of it climbing.

#include <chrono>
#include <cstdint>
#include <optional>

namespace download {

inline constexpr int FirstPace = 3;  // before anything is known of the line
inline constexpr int MostPace = 8;   // more at once than a server should be asked for
inline constexpr int LeastPace = 1;

struct TPaceRules {
  // How long, and for how many bytes, the books run at one count before its
  // combined rate counts: enough blocks that one block's arrival or a
  // book's change does not sway it, short enough on a fast line that a
  // batch of a second or two gains too.
  std::chrono::milliseconds Measure{60};
  std::uint64_t MeasureBytes = 512 << 10;
  // How much more a step up must bring for it to stay.
  double Gain = 1.10;
};

// A count and the books' combined rate there, in bytes a second.
struct TMeasuredCount {
  int Count = FirstPace;
  double Rate = 0;
};

// What the next count is chosen from.
struct TPaceView {
  int Count = FirstPace;   // books at once now
  int Ceiling = MostPace;  // never more than this: lowered where more did not pay
  // The books' combined rate at Count, in bytes a second, once measured.
  std::optional<double> Rate = std::nullopt;
  // The count the batch has just come up from, with its rate, until it has
  // seen whether the step paid.
  std::optional<TMeasuredCount> Below = std::nullopt;
  // A book was turned away (429, 503, a connection dropped before any
  // reply) while this many ran, itself included.
  std::optional<int> TurnedAwayAt = std::nullopt;
};

struct TPaceChoice {
  int Count = FirstPace;
  int Ceiling = MostPace;

  bool operator==(const TPaceChoice&) const = default;
};

// The next count and ceiling. A book turned away takes the count below the
// number that ran then, for good; a step up that did not raise the rate by
// `gain` goes back where it came from, for good; a step up that kept each
// book's rate (nine tenths of it at least) takes a step twice as long;
// otherwise a measured rate takes one more. Never beyond the ceiling;
// without a measurement nothing changes.
TPaceChoice NextPace(const TPaceView& view, double gain);

// A batch's count, kept from one batch to the next: a window keeps one, so
// its next batch starts at the count its last one ended with.
class TBatchPace {
 public:
  // Its own pace, from FirstPace on.
  explicit TBatchPace(TPaceRules rules = {}, int count = FirstPace);
  // Always `jobs` at once, whatever the line does.
  static TBatchPace Fixed(int jobs);

  int Count() const { return count_; }
  bool IsFixed() const { return fixed_; }
  const TPaceRules& Rules() const { return rules_; }
  // A batch's choice, held within LeastPace and MostPace.
  void SetCount(int count);

 private:
  TPaceRules rules_;
  int count_;
  bool fixed_ = false;
};

}  // namespace download
