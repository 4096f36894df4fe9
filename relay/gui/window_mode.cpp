#include "relay/gui/window_mode.h"

#include <QApplication>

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
  window.show();
  const common::Status status = service.Start();
  if (!status.ok()) window.ShowListenError(QString::fromStdString(status.message()));
  if (!service.JsonListenError().empty()) {
    window.ShowListenError(QString::fromStdString(service.JsonListenError()) +
                           QStringLiteral("; the relay runs on without JSON clients."));
  }
  QObject::connect(&window, &relay::FixrelayWindow::closed, &app, &QCoreApplication::quit);
  common::CallOnTerminationSignals([&](int) { window.close(); });
  return app.exec();
}
