#pragma once
// The book grid's two scroll bars: the vertical one by data rows, the
// horizontal one by pixels of the scrolled columns, and where a scroll
// bar's request takes the grid.

#include <windows.h>

#include "GridGeometry.h"

// Sets both bars from where the grid stands.
void ShowScrollBars(HWND grid, const TGridGeometry& geometry);

// Where a WM_VSCROLL's or WM_HSCROLL's `request` takes a bar that stands
// as `info` says (SIF_ALL), `line` the step of an arrow. The list follows
// the scroll box while it is dragged.
int ScrolledPosition(const SCROLLINFO& info, WORD request, int line);
