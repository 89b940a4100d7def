#pragma once
// What the program sets up before the application object, so that its
// terminal shows what matters and nothing that only looks like an error.

#include <optional>
#include <string>

namespace quiet_start {

// A session without XDG_RUNTIME_DIR (a bare terminal, an X session started
// by hand) gets a private runtime folder, mode 0700 and owned by the user,
// as Qt advises when it finds none: $TMPDIR/runtime-<uid>, or a fresh one
// beside it where that name is taken by someone else. The variable then
// names it for Qt and the browser engine's helpers alike.
void PrepareRuntimeFolder();

// Logging rules that drop the browser engine's start-up report (its GL
// settings and command line, and the note that the sandbox is off when the
// user turned it off). Warnings stay; QT_LOGGING_RULES still overrides.
// The engine's own log keeps to fatal errors (QuietEngineFlags).
void QuietStartupReport();

// The browser engine's command line (QTWEBENGINE_CHROMIUM_FLAGS) with its
// log kept to fatal errors: its errors are the engine's business, such as
// the line about a GPU command buffer that a display without a GPU gets on
// the first page. A log level the user gave stays.
std::string QuietEngineFlags(const std::optional<std::string>& flags);

}  // namespace quiet_start
