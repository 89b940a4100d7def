#pragma once
// Where a line inserted into the log goes, as a memo control inserts one:
// in front of the line of that index when there is one; at one past the
// last line, appended only when the last line holds text; anywhere else
// nowhere. Every window's log follows it.

#include <optional>

// The index the new line takes, `lineCount` meaning a new last line;
// nullopt when it goes nowhere. A log that holds no text is one empty line.
std::optional<int> LogInsertion(int lineCount, bool lastLineHasText, int index);
