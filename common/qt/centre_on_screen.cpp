/*
 * Centres a window by its frame, since move() places the frame's corner rather than the client
 * area's.
 */
#include "common/qt/centre_on_screen.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace common {

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace common
