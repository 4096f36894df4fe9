#pragma once
// For window tests: accepts each message box that a handler or a run opens
// with exec(), and keeps what it showed (answer_modal.h does the waiting).
//
//   MessageBoxes boxes;
//   QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
//   QCOMPARE(boxes.count(), 1);
//   QCOMPARE(boxes.last().icon, QMessageBox::Critical);
//
// A modal widget that is no message box fails the test and is closed.
// `while_shown`, when given, runs while each box is up, before it is
// accepted. Lives on the test's stack; not thread-safe.

#include <QMessageBox>
#include <QtTest>
#include <functional>
#include <vector>

#include "daviderez/gui/testing/answer_modal.h"

namespace daviderez::testing {

struct ShownMessageBox {
  QString text;
  QString informative_text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool on_top = false;
};

class MessageBoxes {
 public:
  explicit MessageBoxes(std::function<void()> while_shown = {})
      : while_shown_(std::move(while_shown)), answerer_([this](QWidget* modal) { Answer(modal); }) {}

  int count() const { return static_cast<int>(shown_.size()); }
  // REQUIRES: count() > 0.
  const ShownMessageBox& last() const { return shown_.back(); }

 private:
  void Answer(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      modal->close();
      QFAIL(qPrintable("a modal widget that is no message box: " + modal->objectName()));
    }
    shown_.push_back({box->text(), box->informativeText(), box->windowTitle(), box->icon(),
                      box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
    if (while_shown_) while_shown_();
    box->accept();
  }

  std::function<void()> while_shown_;
  std::vector<ShownMessageBox> shown_;
  ModalAnswerer answerer_;  // last: it answers through the members above
};

}  // namespace daviderez::testing
