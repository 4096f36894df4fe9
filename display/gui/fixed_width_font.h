#pragma once
// The font of the viewer's values: one whose characters really are all one
// width, so that positions line up and a label's width can be counted in
// characters.
//
// Whether a font is fixed-width is measured, by the advances of the
// characters the window shows (QFontMetrics::horizontalAdvance), never taken
// from what the font says of itself: QFontInfo::fixedPitch() denies it of
// Noto Sans Mono, whose characters are all one width, and a desktop may
// answer a request for its fixed font with a proportional one. Needs a
// QGuiApplication.

#include <QFont>
#include <QList>

namespace display {

// True when every character the viewer shows in `font` has the same
// advance: digits, "NESW", "Timeout", "No data", "°'\".,:-" and the blank.
bool HasFixedAdvances(const QFont& font);

// The first of `candidates` with fixed advances; the first candidate when
// none has them. REQUIRES: candidates is not empty.
QFont FirstFixedWidthFont(const QList<QFont>& candidates);

// The system's fixed font, else "DejaVu Sans Mono", else whatever answers
// the Monospace style hint, in `pixel_size` pixels, bold or not.
QFont FixedWidthFont(int pixel_size, bool bold);

}  // namespace display
