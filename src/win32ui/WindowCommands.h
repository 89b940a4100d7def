#pragma once
// The commands the window's keys and the list's context menu give, and
// which key gives which: one table for both, so a menu item and its
// shortcut always do the same.

#include <windows.h>

#include "window/BookWindow.h"

enum class TWindowCommand {
  None,
  ToggleTick,
  TickAllListed,
  ClearTicks,
  Open,
  ShowFind,
  FindNext,
  FindPrevious,
  HideFind,
  OpenBooksFolder,
  CopyAddress,
  Refresh,
  // The window's own, not the window layer's: the focus goes round.
  NextControl,
  PreviousControl,
};

// Where the focus is when a key goes down.
enum class TKeyPlace { List, FindLine, Elsewhere };

// The command of a key that went down, with the Ctrl and Shift keys' state.
// Space, Ctrl+A and Ctrl+C mean the list's row only while the list has the
// focus: elsewhere they press a button, select or copy the log's text.
TWindowCommand KeyCommand(WPARAM key, bool control, bool shift, TKeyPlace place);

// The place in a tab cycle of `count` controls after `current` (before it,
// going backwards), round at either end; from none (-1), the first or the
// last.
int StepInCycle(int count, int current, bool backwards);

// Runs `command` on `logic`; `row` is the row a book command is for.
void RunCommand(TBookWindow& logic, TWindowCommand command, int row);

// Shows the list's context menu at a point of the screen and returns the
// command chosen (None when the menu was left).
TWindowCommand ChooseFromBookMenu(HWND owner, POINT screen, const TBookMenu& menu);
