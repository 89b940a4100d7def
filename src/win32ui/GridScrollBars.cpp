#include "GridScrollBars.h"

#include <algorithm>

void ShowScrollBars(HWND grid, const TGridGeometry& geometry) {
  SCROLLINFO vertical{};
  vertical.cbSize = sizeof(vertical);
  vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  vertical.nMin = 1;
  vertical.nMax = std::max(1, geometry.RowCount - 1);
  vertical.nPage = static_cast<UINT>(geometry.VisibleDataRows());
  vertical.nPos = geometry.TopRow;
  SetScrollInfo(grid, SB_VERT, &vertical, TRUE);
  SCROLLINFO horizontal{};
  horizontal.cbSize = sizeof(horizontal);
  horizontal.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  horizontal.nMin = 0;
  horizontal.nMax = geometry.TotalWidth() - 1;
  horizontal.nPage = static_cast<UINT>(std::max(0, geometry.ClientWidth));
  horizontal.nPos = geometry.LeftOffset;
  SetScrollInfo(grid, SB_HORZ, &horizontal, TRUE);
}

int ScrolledPosition(const SCROLLINFO& info, WORD request, int line) {
  const int page = static_cast<int>(info.nPage);
  switch (request) {
    case SB_LINEUP: return info.nPos - line;
    case SB_LINEDOWN: return info.nPos + line;
    case SB_PAGEUP: return info.nPos - page;
    case SB_PAGEDOWN: return info.nPos + page;
    case SB_TOP: return info.nMin;
    case SB_BOTTOM: return info.nMax;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return info.nTrackPos;
    default: return info.nPos;
  }
}
