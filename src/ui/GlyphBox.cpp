#include "GlyphBox.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QtEndian>

namespace {

// OpenType's OS/2 table: a CJK face's typographic ascender and descender
// are the top and bottom of its ideographic em box.
constexpr qsizetype kTypoAscender = 68;
constexpr qsizetype kTypoDescender = 70;

}  // namespace

TGlyphBox HanGlyphBox(const QFont& font) {
  const QRawFont face = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
  const QByteArray os2 = face.isValid() ? face.fontTable("OS/2") : QByteArray();
  if (os2.size() >= kTypoDescender + 2 && face.unitsPerEm() > 0) {
    const int top = qFromBigEndian<qint16>(os2.constData() + kTypoAscender);
    const int bottom = qFromBigEndian<qint16>(os2.constData() + kTypoDescender);
    if (top > 0 && top > bottom) {
      const qreal scale = face.pixelSize() / face.unitsPerEm();
      return {qRound(top * scale), qRound((top - bottom) * scale)};
    }
  }
  // A face without those figures (a bitmap font) has a box as high as its
  // lines, which is what such faces are made for.
  const QFontMetrics metrics(font);
  return {metrics.ascent(), metrics.height()};
}
