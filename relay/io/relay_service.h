#pragma once
// RelayService: the relay without its window. It reads the GPS receiver,
// listens for TCP clients on all local addresses, keeps up to ten of them
// and sends each the relay's lines (relay/core/relay_protocol.h): a greeting
// on accept, then in record mode one report after every serial read that
// delivered bytes and every 2 s without input, in raw mode every sentence
// as it is cut; the closing line on Shutdown.
//
// Clients: slots are filled lowest index first; an eleventh client gets the
// refusal lines and is closed gracefully (its lines are flushed first, for
// at most kCloseTimeout_ms). Whatever a client sends is read and dropped,
// at most kClientReadBufferSize bytes at a time.
// No line waits for a slow client: a client whose unsent output passes
// max_unsent_bytes has stopped reading, and is disconnected so that its
// queue cannot grow without bound; the others do not notice.
//
// Receiver: while it is closed (never opened, or unplugged) every beacon
// tick tries to open it again, so a receiver plugged in later is picked up;
// clients keep their connections and get 501 lines meanwhile.
//
// Debug log: with `debug` every accept, refusal, disconnect and report is
// logged (relay/core/debug_log.h). A log that cannot be written never stops the
// relay: a log folder that cannot be made, or the first failed write, is
// reported on standard error, later failures not.
//
// Lives on one thread, whose event loop delivers timers, serial polls and
// socket events one at a time.

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "common/core/status.h"
#include "relay/core/local_time.h"
#include "relay/core/debug_log.h"
#include "relay/core/relay_protocol.h"
#include "relay/core/relay_settings.h"
#include "relay/io/gps_connector.h"

namespace relay {

class RelayService : public QObject {
  Q_OBJECT

 public:
  static constexpr int kCloseTimeout_ms = 2000;
  // What the relay takes in from a client at a time before dropping it.
  static constexpr qint64 kClientReadBufferSize = 4096;

  struct Config {
    RelaySettings settings;
    bool debug = false;       // "-d": write the debug log
    bool simulation = false;  // "-s": send the simulated position
    std::string log_directory = ".";
    char decimal_separator = '.';
    LocalClock clock = LocalNowDays;
    int beacon_interval_ms = 2000;
    qint64 max_unsent_bytes = 64 * 1024;
  };

  // Creates the receiver with the settings; nothing is opened yet.
  explicit RelayService(Config config, QObject* parent = nullptr);
  ~RelayService() override;  // closes connections without the closing line

  // Start-up: the log, the receiver (a port that does not open is no
  // error), the beacon, then listening. Returns the listening error, e.g.
  // "Cannot listen on TCP port 2947: The bound address is already in use";
  // the receiver and the beacon keep running without clients then, and
  // ListenFailure() says why for the rest of the run.
  common::Status Start();

  // Why the relay is not listening for clients after Start().
  struct NotListening {
    std::string port;          // the "ipport" setting as written, e.g. "2947"
    bool port_in_use = false;  // another program listens there
    std::string reason;        // e.g. "The address is protected"
  };
  // Set by a Start() that could not listen; nullopt otherwise.
  const std::optional<NotListening>& ListenFailure() const { return listen_failure_; }

  // Sends the closing line to every client, closes every connection (each
  // flushed first, all within kCloseTimeout_ms), stops listening, the
  // beacon and the receiver. Safe to call twice.
  void Shutdown();

  // For tests and the window: the receiver, e.g. to poll it faster.
  GpsConnector& Receiver() { return *receiver_; }
  quint16 ServerPort() const { return server_.serverPort(); }
  int ActiveConnections() const { return active_connections_; }
  // Milliseconds until the beacon's next report; -1 when it is stopped.
  int BeaconRemainingMs() const { return beacon_.remainingTime(); }
  // The slot index of the client at `peer_port` on this machine's side of
  // its connection, -1 when none.
  int SlotOfClientPort(quint16 peer_port) const;

  // The window's two labels after the latest report.
  QString NumConnectionsText() const;
  QString StatusText() const;

  // The report the clients would get now, without CR LF.
  std::string CurrentReportLine() const;

 signals:
  // After every report (in raw mode every beacon tick): labels may change.
  void reportSent();
  // `peer` as "127.0.0.1:50312"; `active` the clients connected afterwards.
  void clientAccepted(const QString& peer, int active);
  void clientRefused(const QString& peer);
  void clientDisconnected(const QString& peer, int active, const QString& reason);
  // The receiver opened, or closed (unplugged, or it failed to open: `reason`).
  void receiverOpenChanged(bool open, const QString& reason);

 private:
  void AcceptPendingClients();
  void Greet(QTcpSocket* socket, int slot);
  void Refuse(QTcpSocket* socket);
  void ReleaseClient(QTcpSocket* socket, const QString& reason);
  void SendToClients(const std::string& bytes);
  void SendData();
  void onBeaconTimeout();
  void NoteReceiverState();
  void onNewGpsData();
  void onNewGpsSentence(const QByteArray& sentence);
  void Log(std::string_view category, std::string_view action, std::string_view text);

  Config config_;
  std::unique_ptr<GpsConnector> receiver_;
  DebugLog debug_log_;
  bool log_failure_reported_ = false;
  QTcpServer server_;
  QTimer beacon_;
  std::array<QTcpSocket*, kMaxConnections> slots_{};
  int active_connections_ = 0;
  bool shut_down_ = false;
  bool receiver_open_ = false;
  bool receiver_state_known_ = false;
  std::optional<NotListening> listen_failure_;
};

}  // namespace relay
