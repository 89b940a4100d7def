#pragma once
// Handing a file to the desktop's viewer for its type, as a user who opens
// it from a file manager would, with xdg-open.

#include <filesystem>

// Starts xdg-open on the file and returns at once: the viewer outlives the
// program if the user keeps reading. The opener inherits nothing but
// standard input, output and error, and starts a session of its own, so
// that neither the program's sockets and files nor its terminal stay tied
// to the viewer. Its end is reaped on the event loop; an opener that could
// not start throws TFileError, one that ends in failure is reported then.
void OpenWithDesktop(const std::filesystem::path& file);
