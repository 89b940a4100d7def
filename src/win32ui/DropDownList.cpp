#include "DropDownList.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "WideText.h"
#include "grid/TextRows.h"

namespace drop_down_list {

HWND Create(HWND parent, int id, std::span<const std::string_view> items) {
  HWND box = CreateWindowExW(
      0, WC_COMBOBOXW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0, 0,
      0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  for (std::string_view item : items)
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide_text::FromUtf8(item).c_str()));
  SendMessageW(box, CB_SETCURSEL, 0, 0);
  return box;
}

void Fit(HWND box, int itemHeight, int shown, int closedHeight) {
  SendMessageW(box, CB_SETITEMHEIGHT, 0, itemHeight);
  SendMessageW(box, CB_SETMINVISIBLE, static_cast<WPARAM>(shown), 0);
  // Corrected until it fits.
  auto given = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT closed{};
    GetWindowRect(box, &closed);
    const int off = closedHeight - static_cast<int>(closed.bottom - closed.top);
    if (off == 0) break;
    given = std::max(1, given + off);
    SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), given);
  }
}

void MeasureItem(MEASUREITEMSTRUCT& item, int itemPixels) { item.itemHeight = static_cast<UINT>(itemPixels); }

void DrawItem(const DRAWITEMSTRUCT& item, const TGlyphInk& ink) {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  SetBkColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ExtTextOutW(item.hDC, 0, 0, ETO_OPAQUE, &item.rcItem, nullptr, 0, nullptr);
  if (item.itemID == static_cast<UINT>(-1)) return;
  const auto length = static_cast<int>(SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0));
  if (length <= 0) return;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()))));
  // The ink centred in the item: in the dropped list an item is a blank
  // row higher than the ink, which then stays below it.
  const int baseline =
      item.rcItem.top + FitTextRow(item.rcItem.bottom - item.rcItem.top, ink.Above, ink.Below, 0).Baseline;
  SetTextAlign(item.hDC, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  ExtTextOutW(item.hDC, item.rcItem.left + 2, baseline, ETO_CLIPPED, &item.rcItem, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
}

}  // namespace drop_down_list
