#pragma once
// Moves a window so that its frame stands in the middle of its screen's
// available area (the screen minus task bars).

class QWidget;

namespace common {

void CentreOnScreen(QWidget* window);

}  // namespace common
