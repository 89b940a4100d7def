#pragma once
// The find line under the list: the next or the previous listed book whose
// title holds the text typed there, previewed as a keyboard move of the
// row would preview it.

#include "CatalogueCommands.h"
#include "PreviewCommands.h"
#include "WindowState.h"
#include "catalogue/TitleSearch.h"

class TFindCommands {
 public:
  TFindCommands(TWindowState& state, TCatalogueCommands& catalogue, TPreviewCommands& preview)
      : s_(state), catalogue_(catalogue), preview_(preview) {}

  void Show();
  void Hide();
  // From the find line's text: typed (Here), or stepped (Next, Previous).
  // Opens the line when it is closed or empty and a step is asked for.
  void Find(TFindStep step);

 private:
  TWindowState& s_;
  TCatalogueCommands& catalogue_;
  TPreviewCommands& preview_;
};
