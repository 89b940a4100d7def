#pragma once
// A drop-down list of fixed items, as the filter uses them: never editable,
// drawn flat (one plain line round a white field and a plain arrow), and
// dropping a plain list below itself whose items are one glyph box high, 12
// pixels in the window's font. The desktop style's menu-like popup gives
// each item about 25 pixels and shows all of them, which for the 56
// editions fills the screen.

#include <QComboBox>

#include "GlyphBox.h"

class TDropDownList : public QComboBox {
  Q_OBJECT
 public:
  explicit TDropDownList(QWidget* parent = nullptr);

  // The font's glyph box: the height of an item and of the closed box's text.
  const TGlyphBox& ItemBox() const { return FItemBox; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TGlyphBox FItemBox;
};
