#pragma once
// The toolkit's and the browser engine's own texts (a message box's
// button, a text box's or a page's context menu) in Simplified Chinese,
// like every text of the program, whatever the locale it was started in.

#include <QString>

namespace toolkit_texts {

// The folder of Qt's translations, where Debian's qt6-translations-l10n
// puts them.
QString TranslationsFolder();

// Makes Simplified Chinese the default locale, which the browser engine
// takes its language from, and installs Qt's and the browser engine's
// translations for it. Before the window and the browser engine are made.
// Returns false when a translation is missing: the toolkit's texts then
// stay in English.
bool UseSimplifiedChinese();

}  // namespace toolkit_texts
