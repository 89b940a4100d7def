#pragma once
// A label whose text draws whole: as tall as its glyphs' ink needs, and no
// shorter than it was made, growing downward from the top it was given.
// Its text sits on the baseline that places that ink in the label's rows,
// not by the face's line height, which at the window's 12-pixel CJK face is
// taller than the label and cuts the characters at both ends.

#include <QLabel>
#include <optional>

#include "grid/TextRows.h"

class TGlyphLabel : public QLabel {
  Q_OBJECT
 public:
  TGlyphLabel(const QString& text, QWidget* parent);

  // Gives the label its place: `bounds` as described, its height grown to
  // the text's row where the ink needs more.
  void Place(const QRect& bounds);
  // The text's row at the label's density.
  TTextRow TextRow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Fit();

  QRect FBounds;
  struct TMeasuredRow {
    qreal DevicePixelRatio;
    QString Text;
    TTextRow Row;
  };
  mutable std::optional<TMeasuredRow> FRow;
};
