#pragma once
// The right-hand side of the window, where a book's page shows: the
// system's browser control with the one-image document written into it
// where the control gives a document; elsewhere (Windows without the HTML
// engine, and wine) the page image, fetched by the program itself, drawn
// with WIC in the same place, as tall as the pane, its width following the
// image's proportions.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrowserControl.h"

class TPagePreview {
 public:
  // Fetches an image's bytes; nullopt when the fetch failed. Runs the
  // window's messages meanwhile, so a later page may be asked for inside.
  using TFetchImage = std::function<std::optional<std::string>(const std::string& url)>;

  TPagePreview() = default;
  TPagePreview(const TPagePreview&) = delete;
  TPagePreview& operator=(const TPagePreview&) = delete;
  ~TPagePreview();

  void Create(HWND parent, int id, const RECT& bounds, TFetchImage fetch);
  HWND Handle() const { return window_; }

  // Shows a page: `document` written into the browser control when it has a
  // document; otherwise the image at `url` (UTF-8), once it has arrived, in
  // place of what the pane shows (a page that cannot be had leaves the pane
  // empty). Returns at once: the fetch runs from the window's messages, as a
  // browser's would.
  void ShowPage(const std::wstring& document, const std::string& url);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Fetches and draws the page last asked for.
  void Load();
  void Paint(HDC dc);
  // Decodes an image file's bytes into top-down 32-bit BGRA rows; false
  // when WIC cannot read them.
  bool Decode(const std::string& bytes);

  HWND window_ = nullptr;
  TBrowserControl browser_;
  bool hasBrowser_ = false;
  TFetchImage fetch_;
  std::string wanted_;
  unsigned asked_ = 0;  // counts the pages asked for, the latest wins
  unsigned started_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> pixels_;
};
