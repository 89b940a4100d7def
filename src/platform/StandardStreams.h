#pragma once
// A command-line program's standard output and error, for text in UTF-8.
//
// Linux passes the bytes on as they are. Windows writes to a console in
// UTF-16 (WriteConsoleW), so Chinese shows whatever the console's code
// page, and passes UTF-8 on to a pipe or a file, whatever the system's.

#include <ostream>

namespace platform {

std::ostream& StandardOutput();
// Written through at once, like std::cerr.
std::ostream& StandardError();

// Whether whoever read standard output has gone (`| head -1` that has its
// line), before a write there fails. A system that cannot tell says no:
// the next write fails instead.
bool StandardOutputClosed();

// The width of the terminal standard output goes to, when that terminal
// takes the escape sequences that redraw lines in place; 0 otherwise (a
// file, a pipe, a console that knows none).
int TerminalColumns();

// A write that cannot be done (nobody reads the pipe, a file-size limit)
// fails and is reported, instead of ending the program between two bytes.
void ReportFailedWrites();

}  // namespace platform
