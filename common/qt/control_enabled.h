#pragma once
// Switches an input control on or off together with its background colour:
// the window colour when enabled, the button-face colour when disabled.

class QComboBox;
class QSpinBox;

namespace common {

void SetControlEnabled(QComboBox* control, bool enabled);
void SetControlEnabled(QSpinBox* control, bool enabled);

}  // namespace common
