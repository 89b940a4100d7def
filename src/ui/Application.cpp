#include "Application.h"

#include "ErrorReport.h"
#include "WindowFonts.h"

// The application title shows as the window's caption and the error box's
// caption, both set where they are made: a display name here would be
// appended to the caption by the desktop.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Message boxes and anything else without a font of its own.
  setFont(window_fonts::Desktop());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  error_report::Guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
