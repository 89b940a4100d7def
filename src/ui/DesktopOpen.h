#pragma once
// Handing a file or a folder to the desktop's program for its type, as a
// user who opens it from a file manager would, with xdg-open.

#include <filesystem>

#include "window/OpenOutcome.h"

// What xdg-open's exit status says: 0 opened, 3 no program for the type
// (xdg-open's "a required tool could not be found"), anything else or a
// signal a failure.
TOpenOutcome OpenerOutcome(int waitStatus);

// Starts xdg-open on `path` and returns at once: the program it starts
// outlives this one if the user keeps reading. The opener inherits nothing
// but standard input, output and error, all three on /dev/null (on a
// desktop without a program for the type it lists every browser it looked
// for on standard error), and starts a session of its own, so that neither
// the program's sockets and files nor its terminal stay tied to it. Its end
// is reaped on the event loop and handed to `ended` there; an opener that
// could not start throws TFileError.
void OpenWithDesktop(const std::filesystem::path& path, const TOpenEnded& ended);

// Asks the desktop's file manager, over the session bus, to show `file`
// selected in its folder, and returns at once. False when no file manager
// offers that (org.freedesktop.FileManager1), so the caller opens the
// folder itself.
bool ShowInFileManager(const std::filesystem::path& file);
