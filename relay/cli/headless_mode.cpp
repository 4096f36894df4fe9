#include "relay/cli/headless_mode.h"

#include <QCoreApplication>
#include <cstdio>

#include "common/core/command_line.h"
#include "common/qt/termination_signals.h"
#include "relay/core/port_holder.h"

namespace relay {

int RunHeadlessMode(int argc, char** argv, const StartUp& start) {
  // Qt's own event loop on poll() serves the timers, the serial port and the
  // sockets as well as the GLib one does, and touches less memory.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  DebugLog debug_log = MakeDebugLog(start);
  RelayService::Config config = start.config;
  config.debug_log = &debug_log;
  RelayService service(config);
  QObject::connect(&service, &RelayService::warning, SayOnStandardError);
  QObject::connect(&service, &RelayService::clientAccepted, [](const QString& peer, int active) {
    SayOnStandardError(QStringLiteral("client %1 connected (%2 active)").arg(peer).arg(active));
  });
  QObject::connect(&service, &RelayService::clientRefused, [](const QString& peer) {
    SayOnStandardError(
        QStringLiteral("client %1 refused: all %2 slots are taken").arg(peer).arg(kMaxConnections));
  });
  QObject::connect(&service, &RelayService::clientDisconnected,
                   [](const QString& peer, int active, const QString& reason) {
                     SayOnStandardError(QStringLiteral("client %1 disconnected: %2 (%3 active)")
                                            .arg(peer, reason)
                                            .arg(active));
                   });
  QObject::connect(&service, &RelayService::jsonClientAccepted, [](const QString& peer, int active) {
    SayOnStandardError(QStringLiteral("JSON client %1 connected (%2 active)").arg(peer).arg(active));
  });
  QObject::connect(&service, &RelayService::jsonClientRefused, [](const QString& peer) {
    SayOnStandardError(QStringLiteral("JSON client %1 refused: all %2 slots are taken")
                           .arg(peer)
                           .arg(GpsdJsonService::kMaxClients));
  });
  QObject::connect(&service, &RelayService::jsonClientDisconnected,
                   [](const QString& peer, int active, const QString& reason) {
                     SayOnStandardError(QStringLiteral("JSON client %1 disconnected: %2 (%3 active)")
                                            .arg(peer, reason)
                                            .arg(active));
                   });
  QObject::connect(&service, &RelayService::receiverOpenChanged,
                   [&](bool open, const QString& reason) {
                     const QString device = service.Receiver().PortName();
                     SayOnStandardError(
                         open ? QStringLiteral("receiver %1 open").arg(device)
                              : QStringLiteral("receiver %1 not open: %2; trying again every %3 s")
                                    .arg(device, reason)
                                    .arg(start.config.beacon_interval_ms / 1000));
                   });
  const common::Status status = service.Start();
  if (!status.ok()) {
    std::fprintf(stderr, "fixrelay: %s\n", status.message().c_str());
    const auto& failure = service.ListenFailure();
    if (const std::optional<uint16_t> port = failure ? ParseTcpPort(failure->port) : std::nullopt;
        port && failure->port_in_use) {
      const std::string hint = TakenPortHint(*port, ListeningProcess(*port));
      if (!hint.empty()) std::fprintf(stderr, "fixrelay: %s\n", hint.c_str());
    }
    return common::kExitFileError;
  }
  const std::vector<QString> addresses = service.ListeningAddresses();
  const QString where = addresses == std::vector<QString>{QStringLiteral("any")}
                            ? QStringLiteral("every address")
                            : QStringList(addresses.begin(), addresses.end()).join(" and ");
  SayOnStandardError(QStringLiteral("listening on TCP port %1 of %2%3")
                         .arg(service.ServerPort())
                         .arg(where)
                         .arg(start.config.simulation ? QStringLiteral(", simulation mode")
                                                      : QString()));
  // A JSON port that cannot listen does not stop the relay.
  if (!service.JsonListenError().empty()) {
    SayOnStandardError(QString::fromStdString(service.JsonListenError()) +
                       QStringLiteral("; the relay runs on without JSON clients"));
  } else if (service.JsonServerPort() != 0) {
    for (const std::string& note : service.JsonListenNotes()) {
      SayOnStandardError(QString::fromStdString(note));
    }
    for (const QString& address : service.JsonListeningAddresses()) {
      SayOnStandardError(QStringLiteral("listening for JSON clients on %1 port %2")
                             .arg(address)
                             .arg(service.JsonServerPort()));
    }
  }
  QObject::connect(&service, &RelayService::finished, &app, &QCoreApplication::quit);
  // A second signal while the clients are told good-bye changes nothing.
  common::CallOnTerminationSignals([&](int) { service.Shutdown(); });
  return app.exec();
}

}  // namespace relay
