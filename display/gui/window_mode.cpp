/*
 * Builds application, client and window as locals in dependency order, ties termination signals to
 * closing the window, then hands control to Qt's event loop.
 */
#include "display/gui/window_mode.h"

#include <QApplication>
#include <cstdio>

#include "common/qt/termination_signals.h"
#include "display/gui/fixview_window.h"

namespace display {

int RunWindowMode(char* program, const ViewerSettings& settings, const std::string& settings_note,
                  const PositionClient::Options& options) {
  // QApplication keeps a reference to this count, so it and the array must outlive `app`.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setApplicationName("Fixview");

  PositionClient client(settings, options);
  // Declared after the client it points to, so it is destroyed first.
  FixviewWindow window(&client);
  window.setToolTip(QString::fromLocal8Bit(settings_note));
  // Before the first connection attempt, which comes with the window.
  if (const common::Status caught = common::CallOnTerminationSignals([&](int) { window.close(); });
      !caught.ok()) {
    std::fprintf(stderr, "fixview: cannot catch SIGINT, SIGTERM and SIGHUP: %s\n",
                 caught.reason().c_str());
  }
  window.show();
  return app.exec();
}

}  // namespace display
