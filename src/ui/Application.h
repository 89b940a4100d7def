#pragma once
#include <QApplication>

// The application object. Handlers are guarded where they are connected;
// this catches what an event handler of a widget lets through, so that no
// exception ever unwinds through the event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
