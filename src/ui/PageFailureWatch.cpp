#include "PageFailureWatch.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "SilentWebPage.h"

namespace {

constexpr const char* kScriptName = "page-failure-watch";
constexpr const char* kMark = "chengye-page-failed ";

// What the script says of document `number` when its image fails.
QString FailureWord(unsigned number) { return QString::fromLatin1(kMark) + QString::number(number); }

// %1: the mark with the document's number. An image that failed before the
// script ran is complete with no size; one still loading says so by its
// error event.
constexpr const char* kScript = R"(
(function () {
  let told = false;
  function tell() {
    if (!told) console.info('%1');
    told = true;
  }
  function watch() {
    for (const image of document.images) {
      if (image.complete) {
        if (!image.naturalWidth) tell();
      } else {
        image.addEventListener('error', tell, {once: true});
      }
    }
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
})();
)";

}  // namespace

TPageFailureWatch::TPageFailureWatch(TSilentWebPage* page) : QObject(page), page_(page) {
  page_->OnConsoleMessage = [this](const QString& message) { Heard(message); };
}

void TPageFailureWatch::NextDocument(bool watched) {
  ++document_;
  watched_ = watched;
  QWebEngineScriptCollection& scripts = page_->scripts();
  for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kScriptName))) scripts.remove(old);
  if (!watched) return;
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kScriptName));
  script.setSourceCode(QString::fromUtf8(kScript).arg(FailureWord(document_)));
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  // Out of reach of anything the page itself runs.
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  scripts.insert(script);
}

void TPageFailureWatch::Heard(const QString& message) {
  if (!watched_ || message != FailureWord(document_)) return;
  watched_ = false;  // once
  const unsigned document = document_;
  QMetaObject::invokeMethod(
      this,
      [this, document] {
        if (document == document_ && OnFailed) OnFailed();
      },
      Qt::QueuedConnection);
}
