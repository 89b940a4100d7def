#pragma once
// What the program sets up before the application object, so that its
// terminal shows what matters and nothing that only looks like an error.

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
void QuietStartupReport();

}  // namespace quiet_start
