/*
 * Picks a font whose shown characters all measure one width: FixedWidthFont lists three
 * candidates, and FirstFixedWidthFont puts them to HasFixedAdvances in order, falling back to the
 * system's.
 */
#include "display/gui/fixed_width_font.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace display {

bool HasFixedAdvances(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString shown = QString::fromUtf8("0123456789NESWTimeoutNo data\u00B0'\".,:-");
  const int width = metrics.horizontalAdvance(shown.front());
  for (const QChar c : shown) {
    if (metrics.horizontalAdvance(c) != width) return false;
  }
  // A font that measures zero for all the characters is refused too.
  return width > 0;
}

QFont FirstFixedWidthFont(const QList<QFont>& candidates) {
  for (const QFont& font : candidates) {
    if (HasFixedAdvances(font)) return font;
  }
  return candidates.front();
}

QFont FixedWidthFont(int pixel_size, bool bold) {
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QFont dejavu(QStringLiteral("DejaVu Sans Mono"));
  QFont hinted(QStringLiteral("Monospace"));
  hinted.setStyleHint(QFont::Monospace);
  QList<QFont> candidates{system, dejavu, hinted};
  // Size and weight are set before the measuring, since advances depend on both.
  for (QFont& font : candidates) {
    font.setPixelSize(pixel_size);
    font.setBold(bold);
  }
  return FirstFixedWidthFont(candidates);
}

}  // namespace display
