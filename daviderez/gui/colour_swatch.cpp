/*
 * Shows a colour code as the label's background and turns a right click into a request for the
 * menu, leaving the choice to whoever handles the signal.
 */
#include "daviderez/gui/colour_swatch.h"

#include <QContextMenuEvent>

#include "daviderez/gui/colour_popup.h"

namespace daviderez {

ColourSwatch::ColourSwatch(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFixedSize(24, 16);
  setFrameShape(QFrame::Box);
  // The code is 0 already, so this only sets the background; codeChanged is not emitted.
  SetCode(0);
}

void ColourSwatch::SetCode(int colour_code) {
  const bool changed = colour_code != code_;
  code_ = colour_code;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, ScreenColour(colour_code));
  setPalette(colours);
  if (changed) emit codeChanged(code_);
}

void ColourSwatch::contextMenuEvent(QContextMenuEvent* event) {
  emit colourMenuRequested(this, event->globalPos());
  event->accept();
}

}  // namespace daviderez
