#include "relay/cli/headless_mode.h"

#include <QCoreApplication>
#include <cstdio>

#include "common/core/command_line.h"
#include "common/qt/termination_signals.h"
#include "relay/core/port_holder.h"

namespace relay {

namespace {

// The signals of one of the relay's ports, and how its clients are named.
struct PortEvents {
  const char* clients;  // "client", "JSON client"
  int places;
  void (RelayService::*accepted)(const QString& peer, int active);
  void (RelayService::*refused)(const QString& peer);
  void (RelayService::*disconnected)(const QString& peer, int active, const QString& reason);
};

// Says on standard error what happens to the clients of both ports, to the
// receiver, and what the service warns of.
void TellEvents(RelayService& service, int beacon_interval_ms) {
  QObject::connect(&service, &RelayService::warning, SayOnStandardError);
  const PortEvents ports[] = {
      {"client", kMaxConnections, &RelayService::clientAccepted, &RelayService::clientRefused,
       &RelayService::clientDisconnected},
      {"JSON client", GpsdJsonService::kMaxClients, &RelayService::jsonClientAccepted,
       &RelayService::jsonClientRefused, &RelayService::jsonClientDisconnected},
  };
  for (const PortEvents& port : ports) {
    const QString clients = QString::fromLatin1(port.clients);
    QObject::connect(&service, port.accepted, [clients](const QString& peer, int active) {
      SayOnStandardError(
          QStringLiteral("%1 %2 connected (%3 active)").arg(clients, peer).arg(active));
    });
    QObject::connect(&service, port.refused, [clients, places = port.places](const QString& peer) {
      SayOnStandardError(
          QStringLiteral("%1 %2 refused: all %3 slots are taken").arg(clients, peer).arg(places));
    });
    QObject::connect(&service, port.disconnected,
                     [clients](const QString& peer, int active, const QString& reason) {
                       SayOnStandardError(QStringLiteral("%1 %2 disconnected: %3 (%4 active)")
                                              .arg(clients, peer, reason)
                                              .arg(active));
                     });
  }
  QObject::connect(&service, &RelayService::receiverOpenChanged,
                   [&service, beacon_interval_ms](bool open, const QString& reason) {
                     const QString device = service.receiver().port_name();
                     SayOnStandardError(
                         open ? QStringLiteral("receiver %1 open").arg(device)
                              : QStringLiteral("receiver %1 not open: %2; trying again every %3 s")
                                    .arg(device, reason)
                                    .arg(beacon_interval_ms / 1000));
                   });
}

// Says why the relay's own port does not listen, with the program that
// holds it where it can be found.
void TellListenFailure(const RelayService& service, const common::Status& status) {
  std::fprintf(stderr, "fixrelay: %s\n", status.message().c_str());
  const auto& failure = service.listen_failure();
  if (const std::optional<uint16_t> port = failure ? ParseTcpPort(failure->port) : std::nullopt;
      port && failure->port_in_use) {
    const std::string hint = TakenPortHint(*port, ListeningProcess(*port));
    if (!hint.empty()) std::fprintf(stderr, "fixrelay: %s\n", hint.c_str());
  }
}

// Says where both ports listen; a JSON port that cannot listen does not
// stop the relay.
void TellListening(const RelayService& service, bool simulation) {
  const std::vector<QString> addresses = service.ListeningAddresses();
  const QString where = addresses == std::vector<QString>{QStringLiteral("any")}
                            ? QStringLiteral("every address")
                            : QStringList(addresses.begin(), addresses.end()).join(" and ");
  SayOnStandardError(QStringLiteral("listening on TCP port %1 of %2%3")
                         .arg(service.ServerPort())
                         .arg(where)
                         .arg(simulation ? QStringLiteral(", simulation mode") : QString()));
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
}

}  // namespace

int RunHeadlessMode(int argc, char** argv, const StartUp& start) {
  // Qt's own event loop on poll() serves the timers, the serial port and the
  // sockets as well as the GLib one does, and touches less memory.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  DebugLog debug_log = MakeDebugLog(start);
  RelayService::Config config = start.config;
  config.debug_log = &debug_log;
  RelayService service(config);
  TellEvents(service, start.config.beacon_interval_ms);
  if (const common::Status status = service.Start(); !status.ok()) {
    TellListenFailure(service, status);
    return common::kExitFileError;
  }
  TellListening(service, start.config.simulation);
  QObject::connect(&service, &RelayService::finished, &app, &QCoreApplication::quit);
  // A second signal while the clients are told good-bye changes nothing.
  common::CallOnTerminationSignals([&](int) { service.Shutdown(); });
  return app.exec();
}

}  // namespace relay
