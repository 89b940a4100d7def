/*
 * Keeps a list of panels and mirrors it into the system's status bar control. Create comes first,
 * since the other calls send their messages to window_; Place sizes the bar. A change in the
 * number or width of the panels goes through ApplyWidths, which sends the right edges and then
 * each text again.
 */
#include "StatusBar.h"

#include <commctrl.h>

void TStatusBar::Create(HWND parent, int id) {
  // The window places the bar itself: it is 19 pixels high, whatever the
  // status bar's font would ask for.
  window_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                            WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
}

void TStatusBar::Place(const RECT& bounds) {
  MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
}

void TStatusBar::AddPanel(int width, TAlign align, const std::wstring& text) {
  panels_.push_back({width, align, text});
  // The new part has to exist in the control before a text can be set in it.
  ApplyWidths();
  SetPanelText(static_cast<int>(panels_.size()) - 1, text);
}

void TStatusBar::SetPanelWidth(int panel, int width) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[static_cast<std::size_t>(panel)].Width = width;
  ApplyWidths();
}

void TStatusBar::ApplyWidths() {
  // Widths 50, 100 and 200 give the edges 50, 150 and -1; the control takes -1 as the end of the
  // bar.
  std::vector<int> rightEdges;
  int right = 0;
  for (const TPanel& panel : panels_) {
    right += panel.Width;
    rightEdges.push_back(right);
  }
  if (!rightEdges.empty()) rightEdges.back() = -1;
  SendMessageW(window_, SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
  // Setting the parts keeps the texts, but not where they sit.
  for (std::size_t panel = 0; panel < panels_.size(); ++panel)
    SetPanelText(static_cast<int>(panel), panels_[panel].Text);
}

void TStatusBar::SetPanelText(int panel, const std::wstring& text) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  TPanel& stored = panels_[static_cast<std::size_t>(panel)];
  // Kept without the tab, so PanelText gives back what was set and a later ApplyWidths adds the
  // tab just once.
  stored.Text = text;
  // A tab in front centres a status bar's text.
  const std::wstring shown = stored.Align == TAlign::Centre ? L"\t" + text : text;
  SendMessageW(window_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(shown.c_str()));
}

std::wstring TStatusBar::PanelText(int panel) const {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return {};
  return panels_[static_cast<std::size_t>(panel)].Text;
}

void TStatusBar::Repaint() {
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}
