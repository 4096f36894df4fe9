#pragma once
// For window tests: starts a window's run and lets the event loop turn
// until the window has shown its result (its runFinished signal), so that
// modal dialogs of the run can be answered meanwhile (answer_modal.h).
//
//   QVERIFY(RunToEnd(page, [&] { button->click(); }));
//
// False when no run ended within the time allowed: one refused at its
// start, or one that hangs. The time is generous, for slow builds; it is a
// limit on waiting, never a measure of speed.

#include <QSignalSpy>
#include <functional>

namespace daviderez::testing {

inline constexpr int kRunWaitMs = 300000;

template <typename Window>
bool RunToEnd(Window& window, const std::function<void()>& start) {
  QSignalSpy finished(&window, &Window::runFinished);
  start();
  return !finished.isEmpty() || finished.wait(kRunWaitMs);
}

}  // namespace daviderez::testing
