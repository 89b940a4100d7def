#pragma once
// The desktop as Windows has it: a file or a folder handed to the program
// for its type and a file to Explorer to show it selected, as a user who
// opens it from Explorer would, and the clipboard.

#include <windows.h>

#include <filesystem>
#include <string>

#include "window/OpenOutcome.h"
#include "window/WindowPlacement.h"

// What ShellExecuteW's result says: above 32 the program took it; no
// program for the type, or an incomplete association, is NoProgram; every
// other code a failure with its reason.
TOpenOutcome ShellOpenOutcome(INT_PTR result);

// Opens `path` in a normal window: a hidden one (show command 0) would
// hide the window of a viewer that honours it.
TOpenOutcome OpenWithShell(HWND owner, const std::filesystem::path& path);

// Explorer with `file` selected in its folder; false when it would not start.
bool ShowInExplorer(HWND owner, const std::filesystem::path& file);

// Puts `text` on the clipboard for every program to paste.
void CopyToClipboard(HWND owner, const std::wstring& text);

// The work area (the screen less the taskbar) of the monitor the pointer is
// on, where a program's first window appears.
TScreenRect StartingWorkArea();
