/*
 * Places the frame one axis at a time, so it can be centred across yet cut in height.
 */
#include "WindowPlacement.h"

TScreenRect PlaceInWorkArea(const TScreenRect& workArea, int frameWidth, int frameHeight) {
  TScreenRect frame{workArea.Left, workArea.Top, frameWidth, frameHeight};
  // A frame 1000 wide in an area 1920 wide moves right by 460.
  if (frameWidth <= workArea.Width)
    frame.Left += (workArea.Width - frameWidth) / 2;
  else
    frame.Width = workArea.Width;
  if (frameHeight <= workArea.Height)
    frame.Top += (workArea.Height - frameHeight) / 2;
  else
    frame.Height = workArea.Height;
  return frame;
}
