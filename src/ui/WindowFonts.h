#pragma once
// The window's fonts. It was drawn for 新宋体 (the form) and Monaco (the book
// list) at 12 pixels; where they are missing, Noto CJK of the same size
// stands in, whose glyph box is 12 pixels as well. Every family list names a
// Simplified Chinese face before any other face with Han characters:
// fontconfig's own fallback follows the locale and, under C or a Japanese
// locale, draws 直 or 骨 in their Japanese shapes.

#include <QFont>

namespace window_fonts {

// Labels, buttons, drop-down lists and the log.
QFont Form();
// The book list.
QFont List();
// The desktop's general font at its size, with Han characters in Simplified
// Chinese shapes: for the status bar and message boxes.
QFont Desktop();

}  // namespace window_fonts
