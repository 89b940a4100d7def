/*
 * Keeps a label's geometry and baseline in step with the measured ink of its text. Place stores
 * the bounds, Fit turns them into the geometry, and painting uses the baseline of the same row
 * that Fit sized for.
 */
#include "GlyphLabel.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "GlyphInk.h"

TGlyphLabel::TGlyphLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TGlyphLabel::Place(const QRect& bounds) {
  FBounds = bounds;
  Fit();
}

TTextRow TGlyphLabel::TextRow() const {
  const qreal ratio = devicePixelRatioF();
  // Measuring draws the text into an image, so the result is kept between paints.
  if (!FRow || FRow->DevicePixelRatio != ratio || FRow->Text != text()) {
    const TInkReach ink = InkReach(font(), {text()}, ratio);
    FRow = TMeasuredRow{ratio, text(), FitTextRow(FBounds.height(), ink.Above, ink.Below, 0)};
  }
  return FRow->Row;
}

void TGlyphLabel::Fit() {
  // Until Place has run there are no bounds, and a font change or show leaves the geometry alone.
  if (FBounds.isNull()) return;
  setGeometry(FBounds.x(), FBounds.y(), FBounds.width(), std::max(FBounds.height(), TextRow().Height));
}

void TGlyphLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(QPoint(0, TextRow().Baseline), text());
}

void TGlyphLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    FRow.reset();
    Fit();
  }
}

bool TGlyphLabel::event(QEvent* event) {
  // Another screen may have another density, at which the ink takes other
  // rows.
  if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) Fit();
  return QLabel::event(event);
}
