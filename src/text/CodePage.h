#pragma once
// The one place that converts between UTF-8 and GBK (code page 936).

#include <optional>
#include <string>
#include <string_view>

namespace gbk {

// UTF-8 to GBK. Every character that GBK lacks becomes "?". Text that is
// not well-formed UTF-8 gives nullopt: the caller decides what to keep then.
std::optional<std::string> FromUtf8(std::string_view utf8);
// The same, converting `text` where it lies; false (and `text` unchanged)
// when it is not well-formed UTF-8.
bool FromUtf8InPlace(std::string& text);

// The GBK bytes of one character given by its code point; "?" when GBK
// lacks it.
std::string FromCodePoint(char32_t codePoint);

// GBK to UTF-8, for display and for file names. Never fails: a byte that
// starts no valid GBK character, or a character cut short, shows as U+FFFD.
std::string ToUtf8(std::string_view gbk);
// The same into `out`, whose memory is reused.
void ToUtf8(std::string_view gbk, std::string& out);

// The GBK bytes of a text written in the program's own source. Throws
// std::logic_error when the text has a character GBK lacks, so a bad literal
// fails loudly on first use instead of turning into "?".
std::string Literal(std::string_view utf8);

}  // namespace gbk
