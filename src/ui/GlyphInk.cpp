#include "GlyphInk.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Black on white: a pixel holds ink when it is at least a sixteenth of the
// way to black. The smoothing leaves fainter pixels beside a stroke, which
// read as blank paper.
constexpr int kPaper = 256 - 16;

// The device rows of `text`'s ink, from `baseline` up and down.
TInkReach DeviceInk(const QFont& font, const QString& text, qreal ratio, int room) {
  const int width = QFontMetrics(font).horizontalAdvance(text) + 8;
  QImage image(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(2 * room * ratio)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, room), text);
  }
  const int baseline = qRound(room * ratio);
  TInkReach reach;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (std::none_of(line, line + image.width(), [](QRgb pixel) { return qGray(pixel) < kPaper; })) continue;
    reach.Above = std::max(reach.Above, baseline - y);
    reach.Below = std::max(reach.Below, y + 1 - baseline);
  }
  return reach;
}

}  // namespace

TInkReach InkReach(const QFont& font, const QStringList& texts, qreal devicePixelRatio) {
  const qreal ratio = std::max<qreal>(devicePixelRatio, 1);
  // Room for the tallest ink a face can have: its line twice over on either
  // side. The baseline lies where every ratio of eighths puts it on a whole
  // device pixel, so the rows measured are the rows a screen shows.
  const int room = 8 * ((2 * QFontMetrics(font).height() + 7) / 8);
  // Each text on paper of its own: drawn over each other, the fringes of
  // several texts would add up to ink none of them has.
  TInkReach device;
  for (const QString& text : texts) {
    const TInkReach ink = DeviceInk(font, text, ratio, room);
    device.Above = std::max(device.Above, ink.Above);
    device.Below = std::max(device.Below, ink.Below);
  }
  return {static_cast<int>(std::ceil(device.Above / ratio)), static_cast<int>(std::ceil(device.Below / ratio))};
}
