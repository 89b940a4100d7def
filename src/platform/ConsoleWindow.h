#pragma once
// A console program started from the desktop (a double click in Explorer)
// gets a console window of its own, which closes the moment the program
// ends: whatever it said is gone before it can be read. Linux has no such
// window; a terminal stays open after the program.

namespace platform {

// Whether the program is the only one on its console: nobody started it
// from a prompt that stays when it ends.
bool ConsoleOfItsOwn();

// Waits until a key is pressed on the console.
void WaitForKeyPress();

}  // namespace platform
