#pragma once
// The colour menu of the class swatches: nine entries that show nothing but
// a framed bar in their overlay colour, codes 1-6, 8, 9 and 0 from top to
// bottom (7 is never offered). Each entry's action carries its code as data.

#include <QColor>
#include <QMenu>

class QPainter;
class QRect;

namespace daviderez {

// The screen colour of an overlay colour code; code 0 (no colour) is the
// menu background.
QColor ScreenColour(int colour_code);

// Draws one entry into `rect`: background (highlight colour when
// highlighted), the colour bar inset by 2 and 3 pixels, and a black frame
// one pixel outside the bar. Leaves the painter's state as it found it.
void DrawColourEntry(QPainter& painter, const QRect& rect, int colour_code, bool highlighted);

class ColourPopup : public QMenu {
  Q_OBJECT

 public:
  explicit ColourPopup(QWidget* parent = nullptr);

 signals:
  // An entry was chosen.
  void colourChosen(int colour_code);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace daviderez
