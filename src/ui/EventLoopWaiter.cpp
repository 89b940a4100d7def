#include "EventLoopWaiter.h"

#include <QCoreApplication>

void TEventLoopWaiter::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(&receiver_, std::move(task), Qt::QueuedConnection);
}

void TEventLoopWaiter::WaitUntil(const std::function<bool()>& done) {
  // Not a QEventLoop::exec(): a request to quit the application (the window
  // closing) must not end the wait before the transfer has.
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
