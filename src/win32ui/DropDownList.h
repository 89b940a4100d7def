#pragma once
// The three filter lists: drop-down lists that take no typing, with items
// 12 pixels high. The system's lists size their items by their font (and
// wine sizes them so whatever it is told), so the lists draw their items
// themselves, at the height they are given.

#include <windows.h>

#include <span>
#include <string_view>

namespace drop_down_list {

// A list of `items` (UTF-8), item 0 selected, drawn by its owner.
HWND Create(HWND parent, int id, std::span<const std::string_view> items);

// Answers the list's WM_MEASUREITEM: `itemPixels` for every item.
void MeasureItem(MEASUREITEMSTRUCT& item, int itemPixels);

// Answers the list's WM_DRAWITEM: the item's text on the window colour, or
// on the highlight when it is selected, in the list's font.
void DrawItem(const DRAWITEMSTRUCT& item);

}  // namespace drop_down_list
