#pragma once
// For window tests: answers modal dialogs that a handler opens with exec(),
// from a timer that runs inside the dialog's own event loop.
//
//   ModalAnswerer answer([&](QWidget* modal) { ...; button->click(); });
//   window.onStartClicked();        // every modal it opens goes to the lambda
//   QCOMPARE(answer.count(), 2);
//
// Each modal widget is handed over once while it is visible; the lambda
// must close it. Lives on the test's stack; not thread-safe.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace daviderez::testing {

class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible() || busy_) return;
      busy_ = true;
      ++count_;
      answer_(modal);
      busy_ = false;
    });
    timer_.start();
  }

  // The number of modal widgets answered.
  int count() const { return count_; }

 private:
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  int count_ = 0;
  bool busy_ = false;
};

}  // namespace daviderez::testing
