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
  return FirstFace({L"新宋体", L"NSimSun", L"Noto Serif CJK SC", L"Noto Sans CJK SC", L"宋体", L"SimSun",
                    L"Microsoft YaHei", L"WenQuanYi Zen Hei"});
}

std::wstring ListFace() {
  // GDI draws a face's missing characters as boxes, so Monaco, which has no
  // Han characters, is no choice for a list of Chinese titles.
  return FirstFace({L"新宋体", L"NSimSun", L"Noto Sans Mono CJK SC", L"Noto Sans CJK SC", L"宋体", L"SimSun",
                    L"Microsoft YaHei", L"WenQuanYi Zen Hei"});
}

HFONT Make(const std::wstring& face, int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace window_fonts
