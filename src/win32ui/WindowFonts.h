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

// `pixels` high, regular, GB2312 character set. The caller deletes it.
HFONT Make(const std::wstring& face, int pixels);

// The system's status-bar font where it draws Chinese; otherwise the
// form's face at its height (wine's Tahoma has no Han characters, and GDI
// draws them as boxes). The caller deletes it.
HFONT StatusBar(UINT dpi);

}  // namespace window_fonts
