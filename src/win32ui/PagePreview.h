#pragma once
// The right-hand side of the window, where a book's page shows: the
// system's browser control with the one-image document written into it
// where the control gives a document; elsewhere (Windows without the HTML
// engine, and wine) the page image, which the window's logic fetches then,
// drawn with WIC in the same place, as tall as the pane, its width
// following the image's proportions.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "BrowserControl.h"

class TPagePreview {
 public:
  TPagePreview() = default;
  TPagePreview(const TPagePreview&) = delete;
  TPagePreview& operator=(const TPagePreview&) = delete;
  ~TPagePreview();

  void Create(HWND parent, int id, const RECT& bounds);
  HWND Handle() const { return window_; }

  // Writes a page's document into the browser control; false when the
  // control gives no document.
  bool WriteDocument(const std::wstring& document);
  // Draws an image file's bytes in place of what the pane shows; false,
  // with the pane emptied, when WIC cannot read them (no bytes included).
  bool ShowImage(std::string_view bytes);
  // Says in the pane's middle, in `font`, why no page shows, until the next
  // page or image.
  void ShowFailure(const std::wstring& text, HFONT font);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  void PaintPage(HDC dc, const RECT& client);
  // Decodes an image file's bytes into top-down 32-bit BGRA rows; false
  // when WIC cannot read them.
  bool Decode(std::string_view bytes);

  HWND window_ = nullptr;
  TBrowserControl browser_;
  bool hasBrowser_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> pixels_;
  std::wstring failure_;
  HFONT failureFont_ = nullptr;  // not owned
};
