#pragma once
// RelayService: the relay without its front-ends. It reads the GPS receiver,
// listens for TCP clients on the "ipaddress" setting's addresses (every
// address by default, relay/io/listen_addresses.h), keeps up to ten of them
// and sends each the relay's lines (relay/core/relay_protocol.h): a greeting
// on accept, then in record mode one report after every serial read that
// delivered bytes and every 2 s without input, in raw mode every sentence
// as it is cut; the closing line on Shutdown.
//
// It prints nothing and builds no texts for a window: what happens is told
// through its signals and read through CurrentState(), and the window or the
// headless runner turns that into labels or lines on standard error.
//
// Clients (relay/io/client_set.h): slots are filled lowest index first; an
// eleventh client gets the refusal lines and is closed gracefully (its lines
// are flushed first, for at most ClientSet::kCloseTimeoutMs). Whatever a
// client sends is read and dropped, at most kClientReadBufferSize bytes at a
// time.
// No line waits for a slow client: a client that has stopped reading
// (relay/core/output_stall.h: more than max_unsent_bytes waiting for it in
// the relay and the kernel, or a backlog that has not shrunk for
// max_stall_ms) is disconnected so that its queue cannot grow without bound;
// the others do not notice. A released client's socket is deleted at the
// event loop's next turn, never during a call that uses it.
//
// Receiver: while it is closed (never opened, or unplugged) every beacon
// tick tries to open it again, so a receiver plugged in later is picked up;
// clients keep their connections and get 501 lines meanwhile.
//
// Debug log: every report, and the accepts, refusals and disconnects as
// often as relay/core/client_event_throttle.h lets one peer address log
// them, go to the DebugLog of the Config, which writes them or not after
// its own level. A log that cannot be written never stops the relay: a log
// folder that is missing at Start, or the first failed write, is reported
// through warning(), later failures not.
//
// JSON clients: unless the "jsonport" setting is 0, a second port speaks
// the gpsd JSON protocol (relay/io/gpsd_json_service.h) on "jsonaddress",
// fed with every sentence as soon as it is read. A JSON port that cannot
// listen is no reason to stop: Start() goes on without it and
// JsonListenError() says why. The clients of the relay's own port notice
// nothing of it.
//
// Lives on one thread, whose event loop delivers timers, serial polls and
// socket events one at a time.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/status.h"
#include "relay/core/client_event_throttle.h"
#include "relay/core/debug_log.h"
#include "relay/core/local_time.h"
#include "relay/core/output_stall.h"
#include "relay/core/relay_protocol.h"
#include "relay/core/relay_settings.h"
#include "relay/io/client_set.h"
#include "relay/io/gps_connector.h"
#include "relay/io/gpsd_json_service.h"
#include "relay/io/listening_port.h"

namespace relay {

class RelayService : public QObject {
  Q_OBJECT

 public:
  // What the relay takes in from a client at a time before dropping it.
  static constexpr qint64 kClientReadBufferSize = 4096;

  struct Config {
    RelaySettings settings;
    bool simulation = false;  // "-s": send the simulated position
    // Where client events and reports are logged; none when null. Must
    // outlive the service.
    DebugLog* debug_log = nullptr;
    char decimal_separator = '.';
    LocalClock clock = LocalNowDays;
    int beacon_interval_ms = 2000;
    // How often the receiver is polled (GpsConnector::SetPollingDelay).
    uint16_t receiver_polling_delay_ms = kPollingDelayInitialMs;
    qint64 max_unsent_bytes = 64 * 1024;
    int64_t max_stall_ms = 30000;
    // The JSON port on a free port the system picks (JsonServerPort() says
    // which), whatever "jsonport" says: for tests, which never probe ports.
    bool json_on_any_free_port = false;
    // The JSON clients' limits (relay/io/gpsd_json_service.h).
    int json_partial_request_timeout_ms = 10000;
    int json_idle_timeout_ms = 60000;
    int json_housekeeping_interval_ms = 1000;
    // UTC now in milliseconds since 1970, for the JSON reports.
    std::function<int64_t()> utc_clock_ms;
  };

  // What a front-end shows of the relay, as of the latest report.
  struct ReportState {
    bool receiver_open = false;
    bool simulation = false;
    int active_connections = 0;
    int json_connections = 0;  // clients of the JSON port
    int32_t satellites = 0;  // of the receiver's latest sentences
    std::string utc_time;    // the receiver's, as received
  };

  // Creates the receiver with the settings; nothing is opened yet.
  explicit RelayService(Config config, QObject* parent = nullptr);
  ~RelayService() override;  // closes connections without the closing line

  // Start-up: the log, the receiver (a port that does not open is no
  // error), the beacon, then listening. Returns the listening error, e.g.
  // "Cannot listen on TCP port 2947: The bound address is already in use";
  // the receiver and the beacon keep running without clients then, and
  // listen_failure() says why for the rest of the run.
  common::Status Start();

  // Why the relay is not listening for clients after Start().
  struct NotListening {
    std::string port;          // the "ipport" setting as written, e.g. "2947"
    bool port_in_use = false;  // another program listens there
    std::string reason;        // e.g. "The address is protected"
  };
  // Set by a Start() that could not listen; nullopt otherwise.
  const std::optional<NotListening>& listen_failure() const { return listen_failure_; }
  // Why Start() could not listen for JSON clients: where it was to listen
  // ("127.0.0.1 port 2948", "port 99999", the "jsonaddress" setting) and
  // the reason ("The bound address is already in use").
  struct JsonPortOff {
    std::string where;
    std::string reason;
  };
  // Set by a Start() that could not listen for JSON clients; nullopt when
  // it listens or has no JSON port.
  const std::optional<JsonPortOff>& json_port_off() const { return json_port_off_; }
  // The same as one line, e.g. "Cannot listen for JSON clients on
  // 127.0.0.1 port 2948: The bound address is already in use"; empty when
  // it listens or has no JSON port.
  std::string JsonListenError() const;
  // The JSON port, 0 when there is none.
  quint16 JsonServerPort() const { return json_ != nullptr ? json_->ServerPort() : 0; }
  int JsonClientCount() const { return json_ != nullptr ? json_->ClientCount() : 0; }
  // The addresses the JSON port listens on ("127.0.0.1", "::1"), and a
  // note for each address of a family the machine lacks, which it skipped.
  std::vector<QString> JsonListeningAddresses() const {
    return json_ != nullptr ? json_->ListeningAddresses() : std::vector<QString>{};
  }
  std::vector<std::string> JsonListenNotes() const {
    return json_ != nullptr ? json_->listen_notes() : std::vector<std::string>{};
  }

  // Stops listening, the beacon and the receiver, sends the closing line to
  // every client and closes each connection once its lines are flushed;
  // whatever is still open ClientSet::kCloseTimeoutMs later is cut. Returns at once;
  // finished() follows from the event loop when the last connection has
  // closed (also with no client at all). A second call does nothing.
  void Shutdown();

  // The receiver: its device name for messages, its state for tests.
  const GpsConnector& receiver() const { return *receiver_; }
  // For a fuzz target that feeds the receiver bytes as if it had read them
  // (GpsConnector::ProcessInput).
  GpsConnector& receiver() { return *receiver_; }
  quint16 ServerPort() const { return listening_.Port(); }
  // Where the relay's own port listens: "any" (every address), or each
  // address the "ipaddress" setting gave.
  std::vector<QString> ListeningAddresses() const { return listening_.Addresses(); }
  int ActiveConnections() const;
  ReportState CurrentState() const;
  // Milliseconds until the beacon's next report; -1 when it is stopped.
  int BeaconRemainingMs() const { return beacon_.remainingTime(); }
  // The slot index of the client at `peer_port` on this machine's side of
  // its connection, -1 when none.
  int SlotOfClientPort(quint16 peer_port) const;

  // The report the clients would get now, without CR LF.
  std::string CurrentReportLine() const;

 signals:
  // After every report (in raw mode every beacon tick): the state may differ.
  void reportSent();
  // `peer` as "127.0.0.1:50312"; `active` the clients connected afterwards.
  void clientAccepted(const QString& peer, int active);
  void clientRefused(const QString& peer);
  void clientDisconnected(const QString& peer, int active, const QString& reason);
  // The same for the clients of the JSON port.
  void jsonClientAccepted(const QString& peer, int active);
  void jsonClientRefused(const QString& peer);
  void jsonClientDisconnected(const QString& peer, int active, const QString& reason);
  // The receiver opened, or closed (unplugged, or it failed to open: `reason`).
  void receiverOpenChanged(bool open, const QString& reason);
  // Something the user should know that does not stop the relay, in one
  // sentence without the program's name, e.g. "debug log: Cannot write file
  // ./debug.log: No space left on device (the relay runs on; ...)".
  void warning(const QString& text);
  // Shutdown() is done: every connection is closed.
  void finished();

 private:
  void AcceptPendingClients();
  void Greet(QTcpSocket* socket, const QString& peer);
  void Refuse(QTcpSocket* socket, const QString& peer);
  // Logs and tells that a client left.
  void NoteReleased(const ClientConnection& client, const QString& reason);
  void SendToClients(const std::string& bytes);
  void SendData();
  void NoteReceiverState();
  void onBeaconTimeout();
  void onNewGpsData();
  void onNewGpsSentence(const QByteArray& sentence);
  // The relay's own port, as Start() returns its outcome.
  common::Status ListenForClients();
  void StartJsonService();
  // What the JSON service is made of: the settings and the Config's limits.
  GpsdJsonService::Config JsonServiceConfig(std::vector<QHostAddress> addresses,
                                            uint16_t port) const;
  // Feeds the JSON service the receiver's sentences and passes its client
  // events on, logged.
  void ConnectJsonService();
  // Finishes the shutdown once no connection of either port is left.
  void FinishShutdownWhenClosed();
  // The last closing connection is gone, or the close timer ran out.
  void FinishShutdown();
  void Log(std::string_view category, std::string_view action, std::string_view text);
  // A client's accept, refusal or disconnect, `from` + `peer`, as often as
  // client_events_ lets a peer address fill the log.
  void LogClientEvent(std::string_view action, std::string_view from, const QString& peer);

  Config config_;
  std::unique_ptr<GpsConnector> receiver_;
  std::unique_ptr<GpsdJsonService> json_;  // none with jsonport 0
  std::optional<JsonPortOff> json_port_off_;
  bool log_failure_reported_ = false;
  ClientEventThrottle client_events_;
  ListeningPort listening_;
  QTimer beacon_;
  ClientSet clients_;  // after listening_: cut before the servers go
  bool shutting_down_ = false;
  bool finished_ = false;
  bool receiver_open_ = false;
  bool receiver_state_known_ = false;
  std::optional<NotListening> listen_failure_;
};

}  // namespace relay
