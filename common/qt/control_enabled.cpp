/*
 * Enables or disables a control and paints its background to match, through one helper shared by
 * both overloads.
 */
#include "common/qt/control_enabled.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QSpinBox>
#include <QWidget>

namespace common {
namespace {

// The system's window colour for an enabled control, its button-face colour
// for a disabled one.
QColor QApplicationPaletteColour(bool enabled) {
  // Taken from the application, because the control's own palette holds the colours set by the
  // previous call.
  const QPalette system = QApplication::palette();
  return enabled ? system.color(QPalette::Active, QPalette::Base)
                 : system.color(QPalette::Active, QPalette::Button);
}

void SetEnabledWithBackground(QWidget* control, bool enabled) {
  QPalette palette = control->palette();
  const QColor background = QApplicationPaletteColour(enabled);
  // Qt picks the group by window activation and enabled state, and the style picks the role, so
  // all six entries get the same colour.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::Button, background);
  }
  control->setPalette(palette);
  control->setEnabled(enabled);
}

}  // namespace

void SetControlEnabled(QComboBox* control, bool enabled) { SetEnabledWithBackground(control, enabled); }
void SetControlEnabled(QSpinBox* control, bool enabled) { SetEnabledWithBackground(control, enabled); }

}  // namespace common
