#pragma once
// Reading the program's state off the screen: grabs of the root window, the
// status panels compared with panels the test draws itself, and colours.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

class TStatusBar;

namespace screen {

// A part of the screen, as the X server shows it now.
QImage Grab(const QRect& screenRect);

// Whether two images have the same size and every pixel's channels differ
// by at most `tolerance`.
bool SameImage(const QImage& a, const QImage& b, int tolerance = 0);

// How many pixels of `rect` lie within `tolerance` of `colour` in each channel.
int CountPixelsNear(const QImage& image, const QRect& rect, QColor colour, int tolerance);

// Reads a status panel's text off a grab of the status bar. It cannot run
// OCR; it answers whether the panel shows a given text, by drawing a status
// bar of the program's own class with the program's panel widths and that
// text, in this process's default font, and comparing pixel by pixel.
class TPanelReader {
 public:
  // The program sets panel 3 to the window's outer width less 500.
  TPanelReader(int clientWidth, int barHeight, int windowOuterWidth);
  ~TPanelReader();

  // The panel's place in the bar.
  QRect PanelRect(int panel) const;
  // The panel as it looks with `text`.
  QImage Expected(int panel, const QString& text);
  // Whether `barShot` (a grab of the whole bar) shows `text` in `panel`.
  bool Shows(const QImage& barShot, int panel, const QString& text);

 private:
  std::unique_ptr<TStatusBar> bar_;
};

}  // namespace screen
