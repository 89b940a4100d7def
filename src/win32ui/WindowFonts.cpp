#include "WindowFonts.h"

#include <initializer_list>

namespace window_fonts {
namespace {

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool SystemHas(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// Windows' own Simplified Chinese faces, then those wine finds on a Linux
// machine (its SimSun stands in with a face of Japanese shapes).
std::wstring FirstFace(std::initializer_list<const wchar_t*> faces) {
  for (const wchar_t* face : faces)
    if (SystemHas(face)) return face;
  return L"SimSun";
}

}  // namespace

std::wstring FormFace() {
  // Noto's serif face comes closest to 新宋体, but wine draws its thin
  // strokes at 12 pixels too faint to read: the sans face first.
  return FirstFace({L"新宋体", L"NSimSun", L"Noto Sans CJK SC", L"Noto Serif CJK SC", L"宋体", L"SimSun",
                    L"Microsoft YaHei", L"WenQuanYi Zen Hei"});
}

std::wstring ListFace() {
  // GDI draws a face's missing characters as boxes, so Monaco, which has no
  // Han characters, is no choice for a list of Chinese titles.
  return FirstFace({L"新宋体", L"NSimSun", L"Noto Sans Mono CJK SC", L"Noto Sans CJK SC", L"宋体", L"SimSun",
                    L"Microsoft YaHei", L"WenQuanYi Zen Hei"});
}

namespace {

bool DrawsHan(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ before = SelectObject(screen, font);
  WORD glyphs[2] = {};
  const bool drawn = GetGlyphIndicesW(screen, L"状态", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
                     glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
  SelectObject(screen, before);
  ReleaseDC(nullptr, screen);
  return drawn;
}

}  // namespace

TGlyphBox HanGlyphBox(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof(outline);
  if (GetOutlineTextMetricsW(dc, sizeof(outline), &outline) && outline.otmAscent > 0 &&
      outline.otmAscent > outline.otmDescent)
    return {outline.otmAscent, outline.otmAscent - outline.otmDescent};
  // A face without those figures (a bitmap font) has a box as high as its
  // lines, which is what such faces are made for.
  return {metrics.tmAscent, metrics.tmHeight};
}

HFONT StatusBar(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW status = metrics.lfStatusFont;
  // The system's metrics are for its own density; the window's screen may
  // have another.
  HDC screen = GetDC(nullptr);
  const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  status.lfHeight = MulDiv(status.lfHeight, static_cast<int>(dpi), systemDpi);
  HFONT font = CreateFontIndirectW(&status);
  if (DrawsHan(font)) return font;
  DeleteObject(font);
  const std::wstring face = FormFace();
  wcsncpy(status.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  status.lfCharSet = GB2312_CHARSET;
  return CreateFontIndirectW(&status);
}

HFONT Make(const std::wstring& face, int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace window_fonts
