/*
 * Turns exceptions and messages into an error box, or passes them to a handler when one is set.
 * Guard runs a callback and sends what it throws through Show or ShowUnknown to Report, which Tell
 * also uses.
 */
#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

namespace error_report {
namespace {

THandler& Handler() {
  static THandler handler;
  return handler;
}

// `icon` matters only for the box; a handler gets just caption and text.
void Report(const QString& text, QMessageBox::Icon icon = QMessageBox::Critical) {
  const QString caption = QString::fromUtf8(ApplicationTitle);
  if (Handler()) {
    Handler()(caption, text);
    return;
  }
  // Blocks until the user closes the box.
  QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace

QString MessageText(std::string_view utf8Message) {
  QString text = QString::fromUtf8(utf8Message.data(), static_cast<qsizetype>(utf8Message.size()));
  // Compares character codes: a letter or Chinese character gets a full stop, while a final "." or
  // "!" stays as it is.
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
  return text;
}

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
