/*
 * Funnels exceptions and the program's own texts into one report, which goes to the installed
 * handler or, without one, to a modal box.
 */
#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

#include "window/WindowTexts.h"

namespace error_report {
namespace {

// Built on the first call, so it can be set even during static initialization.
THandler& Handler() {
  static THandler handler;
  return handler;
}

void Report(const QString& text, QMessageBox::Icon icon = QMessageBox::Critical) {
  const QString caption = QString::fromUtf8(window_texts::ApplicationTitle);
  // The icon is dropped on this path: a handler receives only caption and text.
  if (Handler()) {
    Handler()(caption, text);
    return;
  }
  QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
  // Runs a nested event loop until the box closes, so other handlers may run before this returns.
  box.exec();
}

QString MessageText(std::string_view message) { return QString::fromStdString(window_texts::MessageText(message)); }

}  // namespace

void Show(const std::exception& error) { Report(MessageText(error.what())); }

void ShowUnknown() { Report(MessageText("未知错误")); }

void Tell(const QString& text, TBoxIcon icon) {
  Report(text, icon == TBoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical);
}

void SetHandler(THandler handler) { Handler() = std::move(handler); }

bool Guard(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    Show(e);
  } catch (...) {
    ShowUnknown();
  }
  return false;
}

}  // namespace error_report
