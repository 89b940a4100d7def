#include "LogMemo.h"

#include <vector>

#include "window/LogLines.h"

namespace log_lines {

std::wstring InsertLine(std::wstring_view text, int index, std::wstring_view line) {
  constexpr std::wstring_view kBreak = L"\r\n";
  // Where each line starts: the edit box's own lines, not the wrapped ones
  // it shows.
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find(kBreak); at != std::wstring_view::npos; at = text.find(kBreak, at + kBreak.size()))
    starts.push_back(at + kBreak.size());
  const int lines = static_cast<int>(starts.size());
  const auto at = LogInsertion(lines, starts.back() < text.size(), index);
  std::wstring result(text);
  if (!at) return result;
  if (*at < lines) {
    result.insert(starts[static_cast<std::size_t>(*at)], std::wstring(line) + std::wstring(kBreak));
  } else {
    result += kBreak;
    result += line;
  }
  return result;
}

}  // namespace log_lines

void TLogMemo::Create(HWND parent, int id, const RECT& bounds) {
  window_ =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                      bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

std::wstring TLogMemo::Text() const {
  // Room for the terminator too; the resize keeps just the characters copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TLogMemo::SetText(const std::wstring& text) { SetWindowTextW(window_, text.c_str()); }

void TLogMemo::InsertLine(int index, const std::wstring& line) {
  const std::wstring before = Text();
  const std::wstring after = log_lines::InsertLine(before, index, line);
  // Writing the text resets the caret, so an unchanged text is not written.
  if (after != before) SetText(after);
}
