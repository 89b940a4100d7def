#include "SilentWebPage.h"

TSilentWebPage::TSilentWebPage(QObject* parent) : QWebEnginePage(parent) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  // Certificate errors are rejected without a question when nobody accepts
  // them, which is what a silent page wants.
}

QWebEnginePage* TSilentWebPage::createWindow(WebWindowType) {
  bool cancel = false;
  if (OnNewWindow) OnNewWindow(cancel);
  // There is one view: a window the owner lets open shows in it.
  return cancel ? nullptr : this;
}

void TSilentWebPage::javaScriptAlert(const QUrl&, const QString&) {}
bool TSilentWebPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }
bool TSilentWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }
void TSilentWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                              const QString&) {
  if (OnConsoleMessage) OnConsoleMessage(message);
}
QStringList TSilentWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) { return {}; }
