/*
 * Lets QMenu do the layout, selection and triggering of the entries while their look is painted by
 * hand. The constructor stores a colour code in each action, and paintEvent reads it back to draw
 * the bar. A chosen entry leaves as colourChosen with the same code.
 */
#include "daviderez/gui/colour_popup.h"

#include <QAction>
#include <QApplication>
#include <QPainter>

#include "daviderez/core/colour_classes.h"
#include "daviderez/core/overlay_format.h"

namespace daviderez {

QColor ScreenColour(int colour_code) {
  const ColourCode* colour = colour_code == 0 ? nullptr : FindColourCode(colour_code);
  return colour ? QColor::fromRgb(colour->rgb)
                : QApplication::palette("QMenu").color(QPalette::Window);
}

void DrawColourEntry(QPainter& painter, const QRect& rect, int colour_code, bool highlighted) {
  painter.save();
  // Edges as (left, top, right, bottom) with right and bottom just outside.
  const int left = rect.left(), top = rect.top();
  const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
  const QPalette palette = QApplication::palette("QMenu");
  painter.fillRect(rect, highlighted ? palette.color(QPalette::Highlight)
                                     : palette.color(QPalette::Window));
  // QRect built from two points includes both, hence the extra pixel taken off right and bottom:
  // in a 68 by 18 entry at 0,0 the bar covers x 2..65 and y 3..14.
  painter.fillRect(QRect(QPoint(left + 2, top + 3), QPoint(right - 3, bottom - 4)),
                   ScreenColour(colour_code));
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel beyond the rectangle's width and height, so adjusted() takes
  // it off: in that entry the frame lies at x 1 and 66, y 2 and 15.
  painter.drawRect(QRect(QPoint(left + 1, top + 2), QPoint(right - 2, bottom - 3)).adjusted(0, 0, -1, -1));
  painter.restore();
}

ColourPopup::ColourPopup(QWidget* parent) : QMenu(parent) {
  setObjectName("pm_colors");
  // Entries are drawn here; their size comes from this sheet.
  setStyleSheet("QMenu::item { min-width: 64px; min-height: 14px; padding: 2px; }");
  int entry = 1;
  for (int code : kOfferedColourCodes) {
    QAction* action = addAction(entry == 1 ? QStringLiteral("       ") : QString());
    action->setObjectName(QStringLiteral("mi%1").arg(entry++));
    action->setData(code);
    connect(action, &QAction::triggered, this, [this, code] { emit colourChosen(code); });
  }
}

void ColourPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QApplication::palette("QMenu").color(QPalette::Window));
  for (QAction* action : actions())
    DrawColourEntry(painter, actionGeometry(action), action->data().toInt(),
                    action == activeAction());
}

}  // namespace daviderez
