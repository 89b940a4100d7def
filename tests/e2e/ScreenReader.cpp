/*
 * Answers questions about the screen by counting or comparing pixels. Grab and
 * TPanelReader::Expected both hand out Format_RGB32 images, which SameImage compares row by row.
 * Shows cuts one panel out of a grab of the bar and compares it with the same panel drawn by a
 * status bar kept in this process, so the two bars must agree in size and panel widths.
 */
#include "ScreenReader.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

#include "ui/StatusBar.h"

namespace screen {

QImage Grab(const QRect& screenRect) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // The null image returned here never passes SameImage, so a failed grab cannot count as a match.
  if (screen == nullptr) return {};
  return screen->grabWindow(0, screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

bool SameImage(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size() || a.isNull()) return false;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      if (p[col] == q[col]) continue;
      if (std::abs(qRed(p[col]) - qRed(q[col])) > tolerance || std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance ||
          std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance)
        return false;
    }
  }
  return true;
}

int CountPixelsNear(const QImage& image, const QRect& rect, QColor colour, int tolerance) {
  // Clipping keeps the scan inside the image; a rect wholly outside leaves an empty area, and the
  // count is 0. The image itself is not converted, so it must already hold 32-bit pixels, as
  // Grab's result does.
  const QRect area = rect.intersected(image.rect());
  int count = 0;
  for (int row = area.top(); row <= area.bottom(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    for (int col = area.left(); col <= area.right(); ++col) {
      const QRgb p = line[col];
      if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
          std::abs(qBlue(p) - colour.blue()) <= tolerance)
        ++count;
    }
  }
  return count;
}

TPanelReader::TPanelReader(int clientWidth, int barHeight, int windowOuterWidth)
    : bar_(std::make_unique<TStatusBar>()) {
  // Widths and alignments as the program's window gives them.
  bar_->AddPanel(50, Qt::AlignHCenter, QString::fromUtf8("状态"));
  bar_->AddPanel(100, Qt::AlignHCenter);
  bar_->AddPanel(200, Qt::AlignHCenter);
  // An outer width of 1000 gives this panel 500, and the five widths then add up to 900.
  bar_->AddPanel(windowOuterWidth - 500, Qt::AlignLeft);
  bar_->AddPanel(50, Qt::AlignLeft);
  bar_->setFixedSize(clientWidth, barHeight);
  bar_->resize(clientWidth, barHeight);
}

TPanelReader::~TPanelReader() = default;

QRect TPanelReader::PanelRect(int panel) const { return bar_->PanelRect(panel); }

QImage TPanelReader::Expected(int panel, const QString& text) {
  // The text stays in the bar afterwards, which is harmless because each call sets its own panel
  // before drawing it.
  bar_->SetPanelText(panel, text);
  return bar_->grab(bar_->PanelRect(panel)).toImage().convertToFormat(QImage::Format_RGB32);
}

bool TPanelReader::Shows(const QImage& barShot, int panel, const QString& text) {
  // PanelRect counts from the bar's top-left corner, so barShot has to begin exactly there.
  return SameImage(barShot.copy(PanelRect(panel)), Expected(panel, text));
}

}  // namespace screen
