/*
 * Switches a combo box and a spin box off, on and off again, and checks state and background after
 * each step against the application palette.
 */
#include "common/qt/control_enabled.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

namespace common {

class ControlEnabledTest : public QObject {
  Q_OBJECT

 private slots:
  // The background follows the state: window colour on, button face off,
  // and back again.
  void BackgroundFollowsTheEnabledState() {
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    // With equal colours the comparisons below could not tell the two states apart.
    QVERIFY(window != face);
    QComboBox combo;
    QSpinBox spin;
    // Starts with false because new controls are already enabled.
    for (bool enabled : {false, true, false}) {
      SetControlEnabled(&combo, enabled);
      SetControlEnabled(&spin, enabled);
      const QColor expected = enabled ? window : face;
      QCOMPARE(combo.isEnabled(), enabled);
      QCOMPARE(spin.isEnabled(), enabled);
      // Reads a different colour group from each control, whatever its current state, since the
      // colour must be set in every group.
      QCOMPARE(combo.palette().color(QPalette::Disabled, QPalette::Base), expected);
      QCOMPARE(spin.palette().color(QPalette::Active, QPalette::Base), expected);
    }
  }
};

}  // namespace common

QTEST_MAIN(common::ControlEnabledTest)
#include "control_enabled_test.moc"
