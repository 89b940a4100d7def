#pragma once
// The page preview: a book's first page when its row is clicked, the next
// or the previous page from the page buttons. A window with an HTML engine
// loads the page's image itself; for one without, the image is fetched
// here, the latest page asked for winning.

#include <optional>
#include <string>

#include "WindowState.h"

class TPreviewCommands {
 public:
  explicit TPreviewCommands(TWindowState& state) : s_(state) {}

  // The book of the current row, from page 1.
  void Preview();
  // One page on (`step` 1) or back (-1), for the book of the current row.
  void Step(int step);
  // The window's browser could not load the page it was given.
  void PageFailed();
  // The record whose page the preview shows; none before the first.
  std::optional<int> Shown() const { return shown_; }

 private:
  void WritePage(int record, const std::string& pageFile);
  void LoadImage();

  TWindowState& s_;
  std::optional<int> shown_;
  std::string wantedImage_;  // UTF-8
  unsigned asked_ = 0;       // counts the images asked for
  unsigned started_ = 0;     // the last one whose fetch began
};
