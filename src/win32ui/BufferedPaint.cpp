#include "BufferedPaint.h"

#include <algorithm>

void PaintBuffered(HWND window, const std::function<void(HDC dc, const RECT& client)>& paint) {
  PAINTSTRUCT painting;
  HDC screen = BeginPaint(window, &painting);
  RECT client{};
  GetClientRect(window, &client);
  HDC aside = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, std::max(1L, client.right), std::max(1L, client.bottom));
  HGDIOBJ before = SelectObject(aside, canvas);
  paint(aside, client);
  BitBlt(screen, 0, 0, client.right, client.bottom, aside, 0, 0, SRCCOPY);
  SelectObject(aside, before);
  DeleteObject(canvas);
  DeleteDC(aside);
  EndPaint(window, &painting);
}
