#include "GlyphInk.h"

#include <algorithm>
#include <cstdint>

namespace {

// A pixel this much darker than the white it was drawn on has ink, also
// where the face is smoothed.
constexpr int kInkThreshold = 240;

}  // namespace

TGlyphInk InkOf(HFONT font, std::span<const std::wstring> texts) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ fontBefore = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int width = 1;
  for (const std::wstring& text : texts) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    width = std::max(width, static_cast<int>(extent.cx) + 8);
  }
  // Room above and below the lines GDI gives the font, for a glyph that
  // reaches beyond them.
  const int height = 3 * metrics.tmHeight;
  const int baseline = metrics.tmHeight + metrics.tmAscent;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ bitmapBefore = SelectObject(dc, bitmap);
  int top = height;
  int bottom = -1;
  const RECT all{0, 0, width, height};
  for (const std::wstring& text : texts) {
    SetBkColor(dc, RGB(255, 255, 255));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc, 4, baseline, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
        if (std::min({pixel[0], pixel[1], pixel[2]}) < kInkThreshold) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
  }
  SelectObject(dc, bitmapBefore);
  DeleteObject(bitmap);
  SelectObject(dc, fontBefore);
  DeleteDC(dc);
  if (bottom < top) return {};
  return {std::max(0, baseline - top), std::max(0, bottom - baseline + 1)};
}
