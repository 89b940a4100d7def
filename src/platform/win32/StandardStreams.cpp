#include "platform/StandardStreams.h"

#include <windows.h>

#include <algorithm>
#include <streambuf>
#include <string>

namespace platform {
namespace {

// The bytes at the end of `text` that start a UTF-8 character whose other
// bytes have not come yet: a console gets them with the rest.
std::size_t UnfinishedTail(const std::string& text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

std::wstring Utf16(const std::string& text) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int size = static_cast<int>(text.size());
  // Bytes that are no UTF-8 become U+FFFD.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

// One of the standard handles, looked up at each write: a program started
// without one (from a window) writes nothing and fails nothing.
class TStandardWriter : public std::streambuf {
 public:
  explicit TStandardWriter(DWORD which) : which_(which) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    std::string text = unfinished_ + std::string(pbase(), pptr());
    unfinished_.clear();
    setp(buffer_, buffer_ + sizeof buffer_);
    const HANDLE handle = GetStdHandle(which_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    if (IsConsole(handle)) {
      unfinished_ = text.substr(text.size() - UnfinishedTail(text));
      text.resize(text.size() - unfinished_.size());
      return WriteConsole(handle, Utf16(text));
    }
    return WriteBytes(handle, text);
  }

  static bool WriteConsole(HANDLE handle, const std::wstring& text) {
    for (std::size_t done = 0; done < text.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
      DWORD written = 0;
      if (!WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

  static bool WriteBytes(HANDLE handle, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      DWORD written = 0;
      if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
          written == 0)
        return false;
      done += written;
    }
    return true;
  }

  DWORD which_;
  char buffer_[4096];
  std::string unfinished_;
};

}  // namespace

std::ostream& StandardOutput() {
  static TStandardWriter writer(STD_OUTPUT_HANDLE);
  static std::ostream stream(&writer);
  return stream;
}

std::ostream& StandardError() {
  static TStandardWriter writer(STD_ERROR_HANDLE);
  static std::ostream stream(&writer);
  stream.setf(std::ios::unitbuf);
  return stream;
}

// A pipe whose reader has gone says so when asked what waits in it.
bool StandardOutputClosed() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return false;
  DWORD waiting = 0;
  return !PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
}

namespace {

// Whether the console really moves its cursor by escape sequences. Some
// consoles take ENABLE_VIRTUAL_TERMINAL_PROCESSING and then print the
// sequences as text all the same (wine's, where a redrawn line would leave
// "←[J" behind): a save and a restore of the cursor, which leave it where it
// was on a console that knows them, is written and the cursor looked at.
// Where it moved, what the sequence printed is blanked again.
bool HonoursEscapeSequences(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (!GetConsoleScreenBufferInfo(handle, &before)) return false;
  const wchar_t probe[] =
      L"\x1b"
      L"7\x1b"
      L"8";
  DWORD written = 0;
  if (!WriteConsoleW(handle, probe, 4, &written, nullptr)) return false;
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (!GetConsoleScreenBufferInfo(handle, &after)) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X && after.dwCursorPosition.Y == before.dwCursorPosition.Y)
    return true;
  DWORD blanked = 0;
  FillConsoleOutputCharacterW(handle, L' ', 4, before.dwCursorPosition, &blanked);
  SetConsoleCursorPosition(handle, before.dwCursorPosition);
  return false;
}

}  // namespace

// The console is asked to take the escape sequences; one that refuses them
// (before Windows 10) or prints them as text gets no redrawn lines.
int TerminalColumns() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return 0;
  if (!SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT)) return 0;
  if (!HonoursEscapeSequences(handle)) {
    SetConsoleMode(handle, mode);
    return 0;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle, &info)) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

// A failed write is an error there, never a signal.
void ReportFailedWrites() {}

}  // namespace platform
