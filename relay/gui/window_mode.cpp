#include "relay/gui/window_mode.h"

#include <QApplication>
#include <QTimer>

#include "common/qt/termination_signals.h"
#include "relay/gui/fixrelay_window.h"

extern "C" __attribute__((visibility("default"))) int RunFixrelayWindowMode(
    int* argc, char** argv, const relay::StartUp* start) {
  using relay::RelayService;
  QApplication app(*argc, argv);
  // The program ends when the clients have been told good-bye (closed()),
  // not when the window goes.
  QApplication::setQuitOnLastWindowClosed(false);
  relay::DebugLog debug_log = relay::MakeDebugLog(*start);
  RelayService::Config config = start->config;
  config.debug_log = &debug_log;
  RelayService service(config);
  QObject::connect(&service, &RelayService::warning, relay::SayOnStandardError);
  relay::FixrelayWindow window(service, QString::fromStdString(relay::SettingsNote(*start)));
  QObject::connect(&window, &relay::FixrelayWindow::closed, &app, &QCoreApplication::quit);
  // Before anything can wait for the user, so that SIGTERM always says
  // good-bye to the clients, even while a message box is open.
  common::CallOnTerminationSignals([&](int) { window.close(); });
  window.show();
  const common::Status status = service.Start();
  // The boxes wait for the user inside the application's event loop: a quit
  // while one is open then ends the program instead of being lost.
  QTimer::singleShot(0, &window, [&window, &service, status] {
    if (!status.ok()) window.ShowListenError(QString::fromStdString(status.message()));
    if (!service.JsonListenError().empty()) {
      window.ShowListenError(QString::fromStdString(service.JsonListenError()) +
                             QStringLiteral("; the relay runs on without JSON clients."));
    }
  });
  return app.exec();
}
