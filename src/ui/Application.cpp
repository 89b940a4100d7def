#include "Application.h"

#include "ErrorReport.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationDisplayName(QString::fromUtf8(error_report::ApplicationTitle));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  error_report::Guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
