#pragma once
// Where the window goes on its screen when it is first shown: centred on
// the work area of its monitor when it fits there; otherwise it takes the
// work area from its top left, as wide and as high as the work area
// allows on each side it does not fit, and the window's docking clips what
// lies beyond (the browser gives way first). Sizes are the frame's, in the
// screen's pixels.

struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

TScreenRect PlaceInWorkArea(const TScreenRect& workArea, int frameWidth, int frameHeight);
