#include "WindowFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace window_fonts {

namespace {

constexpr int kPixels = 12;

QFont Pixels(const QStringList& families) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(kPixels);
  return font;
}

}  // namespace

QFont Form() {
  return Pixels({QString::fromUtf8("新宋体"), QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"),
                 QStringLiteral("Noto Sans CJK SC")});
}

QFont List() {
  // Monaco has no Han characters; they come from the next face.
  return Pixels(
      {QStringLiteral("Monaco"), QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans CJK SC")});
}

QFont Desktop() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // The desktop's family may hold Han characters of its own in another
  // country's shapes, so the Chinese face comes first; the desktop's family
  // stays as the face to fall back on where Noto CJK is missing. Its name
  // is the one it resolves to: an alias such as "Sans Serif" in a list is
  // passed over.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QFontInfo(font).family()});
  return font;
}

}  // namespace window_fonts
