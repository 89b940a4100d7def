#pragma once
// The window's status bar: the system's status bar control with panels of
// given widths, each text centred or left-aligned, a size grip at its right
// end. A panel's right edge is the sum of the widths up to it; the last one
// runs to the end of the bar.

#include <windows.h>

#include <string>
#include <vector>

class TStatusBar {
 public:
  enum class TAlign { Left, Centre };

  void Create(HWND parent, int id);
  HWND Handle() const { return window_; }
  void Place(const RECT& bounds);

  void AddPanel(int width, TAlign align, const std::wstring& text = {});
  void SetPanelWidth(int panel, int width);
  void SetPanelText(int panel, const std::wstring& text);
  std::wstring PanelText(int panel) const;
  // Shows the texts at once, before long work on this thread goes on.
  void Repaint();

 private:
  void ApplyWidths();

  struct TPanel {
    int Width;
    TAlign Align;
    std::wstring Text;
  };
  HWND window_ = nullptr;
  std::vector<TPanel> panels_;
};
