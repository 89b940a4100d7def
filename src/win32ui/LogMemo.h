#pragma once
// The download log: a multi-line edit box with a vertical scroll bar whose
// long lines wrap at its width. The program only inserts lines.

#include <windows.h>

#include <string>
#include <string_view>

namespace log_lines {

// `text` with `line` inserted as its line `index` (lines end with "\r\n",
// the last one without): in front of that line when it exists; one past the
// last line, appended only when the last line holds text; otherwise `text`
// unchanged.
std::wstring InsertLine(std::wstring_view text, int index, std::wstring_view line);

}  // namespace log_lines

class TLogMemo {
 public:
  void Create(HWND parent, int id, const RECT& bounds);
  HWND Handle() const { return window_; }

  void InsertLine(int index, const std::wstring& line);
  std::wstring Text() const;
  void SetText(const std::wstring& text);

 private:
  HWND window_ = nullptr;
};
