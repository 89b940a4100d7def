#include "WindowLook.h"

#include <algorithm>
#include <vector>

#include "WideText.h"
#include "WindowFonts.h"
#include "grid/ColumnZero.h"

namespace {

// The window's character height at 96 dots per inch, and the rows the
// window table gives an item and a label.
constexpr int kFontPixels = 12;
constexpr int kItemPixels = 12;
constexpr int kLabelPixels = 12;

std::vector<std::wstring> Wide(std::span<const std::string_view> texts) {
  std::vector<std::wstring> wide;
  for (std::string_view text : texts) wide.push_back(wide_text::FromUtf8(text));
  return wide;
}

}  // namespace

TWindowLook::~TWindowLook() { Release(); }

void TWindowLook::Release() {
  for (HFONT font : {form_, list_, status_})
    if (font) DeleteObject(font);
  form_ = list_ = status_ = nullptr;
}

void TWindowLook::Make(int dpi, std::span<const std::string_view> itemTexts,
                       std::span<const std::string_view> labelTexts) {
  Release();
  form_ = window_fonts::Make(window_fonts::FormFace(), AtDensity(kFontPixels, dpi));
  list_ = window_fonts::Make(window_fonts::ListFace(), AtDensity(kFontPixels, dpi));
  status_ = window_fonts::StatusBar(static_cast<UINT>(dpi));

  itemInk_ = InkOf(form_, Wide(itemTexts));
  itemRow_ = FitTextRow(AtDensity(kItemPixels, dpi), itemInk_.Above, itemInk_.Below, 1);
  HDC screen = GetDC(nullptr);
  const HGDIOBJ before = SelectObject(screen, form_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, list_);
  int digit = 0;
  for (wchar_t c = L'0'; c <= L'9'; ++c) {
    SIZE extent{};
    GetTextExtentPoint32W(screen, &c, 1, &extent);
    digit = std::max(digit, static_cast<int>(extent.cx));
  }
  SelectObject(screen, before);
  ReleaseDC(nullptr, screen);
  digitAdvance_ = digit;
  const TGlyphInk labelInk = InkOf(form_, Wide(labelTexts));
  labelRow_ = FitTextRow(AtDensity(kLabelPixels, dpi), metrics.tmAscent, labelInk.Below, 0);
}
