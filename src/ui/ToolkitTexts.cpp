#include "ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toolkit_texts {

QString TranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool UseSimplifiedChinese() {
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  QLocale::setDefault(chinese);
  bool all = true;
  // qtbase: the widgets' and dialogs' texts; qtwebengine: the page's
  // context menu. The application owns the translators.
  for (const char* catalogue : {"qtbase", "qtwebengine"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), TranslationsFolder()))
      QCoreApplication::installTranslator(translator);
    else
      all = false;
  }
  return all;
}

}  // namespace toolkit_texts
