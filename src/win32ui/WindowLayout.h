#pragma once
// Where each of the window's controls goes, as the window table lays them
// out for 96 dots per inch, scaled to the screen's density: the three
// bottom controls stack from the bottom edge upwards (status bar, group
// box, log), the list keeps its width left above them, the find line (when
// open) takes the bottom of the list's place, and the browser fills the
// rest. A pure decision from the client area's size and the density.

#include <windows.h>

// The client area the window is made with, at 96 dots per inch.
inline constexpr int kDesignClientWidth = 1147;
inline constexpr int kDesignClientHeight = 711;
inline constexpr int kDesignStatusHeight = 19;
// How many items a dropped filter list shows.
inline constexpr int kDropDownItems = 8;
inline constexpr int kDesignListHeight = 20;  // a closed list with its frame

struct TWindowPlaces {
  RECT List, FindLabel, FindText, FoundCount, Browser, Log, Group, Status;
  RECT Label1, Stage, Label2, Subject, Label3, Edition, Open, Next, Previous;
  // The filter lists' rectangles include their dropped part.
};

// `pixels` at 96 dots per inch, at `dpi`.
int ScaledTo(int pixels, int dpi);

// `itemHeight` and `labelHeight` are the filter lists' items' and the
// labels' heights at the density, as their glyphs need them.
TWindowPlaces PlaceControls(int clientWidth, int clientHeight, int dpi, bool findShown, int itemHeight,
                            int labelHeight);
