#pragma once
// A drop-down list of fixed items, as the filter uses them: never editable,
// drawn flat (one plain line round a white field and a plain arrow), and
// dropping a plain list below itself whose items are as tall as their
// glyphs' ink needs with a blank pixel row between neighbours, and at least
// 12 pixels. The desktop style's menu-like popup gives each item about 25
// pixels and shows all of them, which for the 56 editions fills the screen.

#include <QComboBox>
#include <optional>

#include "grid/TextRows.h"

class TDropDownList : public QComboBox {
  Q_OBJECT
 public:
  explicit TDropDownList(QWidget* parent = nullptr);

  // An item's row: its height and its text's baseline, from the ink of
  // every item's text in the list's font at the screen's density. The
  // closed box's text sits in such a row in the box's middle.
  TTextRow ItemRow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TMeasuredRow {
    qreal DevicePixelRatio;
    TTextRow Row;
  };
  // Measured when first asked at a density, and again at another one or
  // after the font or the items change.
  mutable std::optional<TMeasuredRow> FItemRow;
};
