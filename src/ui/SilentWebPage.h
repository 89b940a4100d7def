#pragma once
#include <QWebEnginePage>
#include <functional>

// A web page that never opens a dialog of its own (script alerts, prompts,
// file choosers, permission or certificate questions) and asks its owner
// before it opens a new window.
class TSilentWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit TSilentWebPage(QObject* parent = nullptr);

  // Asked for every new window; setting `cancel` refuses it, otherwise the
  // window's page opens in place of this one.
  std::function<void(bool& cancel)> OnNewWindow;
  // Hears what the page's scripts and the program's own write to the
  // console; nobody else does.
  std::function<void(const QString& message)> OnConsoleMessage;

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override;
};
