#pragma once
// The three filter lists: drop-down lists that take no typing, with items
// as high as their glyphs' ink needs to stand apart (WindowLook). The
// system's lists size their items by their font (and wine sizes them so
// whatever it is told), so the lists draw their items themselves, at the
// height they are given.

#include <windows.h>

#include <span>
#include <string_view>

#include "GlyphInk.h"

namespace drop_down_list {

// A list of `items` (UTF-8), item 0 selected, drawn by its owner.
HWND Create(HWND parent, int id, std::span<const std::string_view> items);

// Gives the list items `itemHeight` high, drops `shown` of them at once,
// and makes the closed list `closedHeight` high with its frame, whatever
// the system adds to the field's height (wine adds to the height it is
// given).
void Fit(HWND box, int itemHeight, int shown, int closedHeight);

// Answers the list's WM_MEASUREITEM: `itemPixels` for every item.
void MeasureItem(MEASUREITEMSTRUCT& item, int itemPixels);

// Answers the list's WM_DRAWITEM: the item's text on the window colour, or
// on the highlight when it is selected, in the list's font, whose glyphs
// leave `ink`, centred in the item's height.
void DrawItem(const DRAWITEMSTRUCT& item, const TGlyphInk& ink);

}  // namespace drop_down_list
