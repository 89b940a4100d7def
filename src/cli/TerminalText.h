#pragma once
// UTF-8 text laid out in a terminal's columns, where a Chinese character
// takes two columns and a Latin letter one.

#include <cstdint>
#include <string>
#include <string_view>

#include "download/Amounts.h"

namespace cli {

// `bytes` as well-formed UTF-8: each ill-formed sequence (a file name's
// bytes in another encoding, say) becomes U+FFFD.
std::string WellFormedUtf8(std::string_view bytes);

// `bytes` as a terminal may show it: well-formed UTF-8 in which every
// control character is a visible sign instead (U+241B "␛" for ESC, U+240A
// "␊" for a line feed; U+FFFD for a C1 control), so that a catalogue's or
// a folder's text can neither move the cursor nor recolour the terminal.
std::string VisibleText(std::string_view bytes);

// The columns `utf8` takes on a terminal.
int DisplayWidth(std::string_view utf8);

// `utf8` cut to at most `columns` columns, at a character boundary, with
// "…" standing for what was cut.
std::string FitToWidth(std::string_view utf8, int columns);

// `utf8` followed by blanks up to `columns` columns.
std::string PadToWidth(std::string_view utf8, int columns);

// Sizes and times as the window's status bar shows them too.
using download::ByteSize;
using download::Duration;

}  // namespace cli
