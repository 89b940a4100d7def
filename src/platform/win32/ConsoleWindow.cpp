#include "platform/ConsoleWindow.h"

#include <windows.h>

namespace platform {

// A prompt (cmd, PowerShell) shares its console with what it starts, so a
// console with one process is the program's own.
bool ConsoleOfItsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// The console's own input, also when standard input is redirected.
void WaitForKeyPress() {
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  CloseHandle(input);
}

}  // namespace platform
