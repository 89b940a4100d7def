#pragma once
// The window's fonts: the described faces where the system has them (asked
// of EnumFontFamiliesEx, since CreateFont hands back some face whatever is
// asked for), otherwise a face with Simplified Chinese shapes that Windows
// or wine has.

#include <windows.h>

#include <string>

namespace window_fonts {

// The first face of the form's list that the system has: 新宋体 first.
std::wstring FormFace();
// The book list's: a Chinese face, monospaced where there is one.
std::wstring ListFace();

// Where the font selected into `dc` has its Han characters: the em box a
// CJK face's typographic ascent and descent bound, which lies well inside
// the lines GDI gives it (Noto CJK at 12 pixels: 17-pixel lines).
struct TGlyphBox {
  int Ascent = 0;  // from the box's top down to the baseline
  int Height = 0;
};
TGlyphBox HanGlyphBox(HDC dc);

// `pixels` high, regular, GB2312 character set. The caller deletes it.
HFONT Make(const std::wstring& face, int pixels);

// The system's status-bar font where it draws Chinese; otherwise the
// form's face at its height (wine's Tahoma has no Han characters, and GDI
// draws them as boxes). The caller deletes it.
HFONT StatusBar(UINT dpi);

}  // namespace window_fonts
