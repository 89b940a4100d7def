/*
 * Picks a new log line's index; with 3 lines, 4 gives nullopt.
 */
#include "LogLines.h"

std::optional<int> LogInsertion(int lineCount, bool lastLineHasText, int index) {
  if (index >= 0 && index < lineCount) return index;
  if (index == lineCount && lastLineHasText) return index;
  return std::nullopt;
}
