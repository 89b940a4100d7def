#pragma once
// Handing a file or a folder to the program Windows has for its type, and
// a file to Explorer to show it selected, as a user who opens it from
// Explorer would.

#include <windows.h>

#include <filesystem>

#include "window/OpenOutcome.h"

// What ShellExecuteW's result says: above 32 the program took it; no
// program for the type, or an incomplete association, is NoProgram; every
// other code a failure with its reason.
TOpenOutcome ShellOpenOutcome(INT_PTR result);

// Opens `path` in a normal window: a hidden one (show command 0) would
// hide the window of a viewer that honours it.
TOpenOutcome OpenWithShell(HWND owner, const std::filesystem::path& path);

// Explorer with `file` selected in its folder; false when it would not start.
bool ShowInExplorer(HWND owner, const std::filesystem::path& file);
