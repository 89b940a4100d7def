#pragma once
// A window's WM_PAINT drawn into a bitmap aside and shown in one go, so
// that a window that paints all of itself never flickers.

#include <windows.h>

#include <functional>

// Answers WM_PAINT for `window`: `paint` draws its whole client area.
void PaintBuffered(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint);
