/*
 * Sizes the column by the digit count of the last row number.
 */
#include "ColumnZero.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kNarrowest = 40;
constexpr int kNumberMargin = 2;

}  // namespace

// Adding 48, half of 96, rounds: 3 pixels at 144 give 480 / 96 = 5.
int AtDensity(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

int ColumnZeroWidth(int rowCount, int digitAdvance, int dpi) {
  const auto digits = static_cast<int>(std::to_string(std::max(1, rowCount - 1)).size());
  return std::max(AtDensity(kNarrowest, dpi),
                  AtDensity(CheckBoxRoom, dpi) + digits * digitAdvance + 2 * AtDensity(kNumberMargin, dpi));
}
