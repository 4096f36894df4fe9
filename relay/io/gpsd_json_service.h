#pragma once
// GpsdJsonService: the relay's second port, speaking the gpsd JSON protocol
// (relay/core/gpsd_json.h) so that programs written for that daemon (map
// programs, cgps, gpspipe, Python's gps module) share the receiver.
//
// A client gets VERSION on connect, then answers to its requests
// (relay/io/gpsd_request.h): VERSION, DEVICES, POLL, and WATCH, which
// starts or stops its reports: DEVICES and WATCH at once, then TPV and SKY
// (with json) as the fix model completes a cycle, and the receiver's own
// sentences byte for byte, each ended by CR LF (with nmea). A DEVICE
// object tells a watching client when the receiver opens or closes. Every
// bad request is answered with ERROR; the connection stays.
//
// In simulation the receiver's position is not reported: every
// simulation_interval_ms a TPV of the simulated position (mode 2, the
// current time) goes out instead. Sentences still go to nmea watchers.
//
// Limits: at most kMaxClients clients; one more gets ERROR and is closed.
// What a client sends is read kReadPiece bytes at a time and a request line
// may be 8 KiB long (relay/core/request_lines.h). A client with more than
// max_unsent_bytes waiting for it has stopped reading and is disconnected;
// nobody else waits for it.
//
// Reports go out from within ReadSentence, so a client has its TPV as soon
// as the sentence that completes the fix is read.
//
// Tells what happens through its signals and prints nothing. Lives on one
// thread, whose event loop serves its sockets and timers.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"
#include "relay/core/fix_model.h"
#include "relay/core/gpsd_json.h"
#include "relay/core/request_lines.h"
#include "relay/io/gpsd_request.h"

namespace relay {

class GpsdJsonService : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxClients = 32;
  static constexpr qint64 kReadPiece = 4096;
  static constexpr int kCloseTimeout_ms = 2000;

  struct Config {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 2948;  // 0: any free port
    std::string release;  // VERSION's release, the relay's version
    std::string device;   // the receiver's path
    int bps = 4800;
    bool simulation = false;
    std::string simulated_position;  // as RelaySettings holds it
    int simulation_interval_ms = 2000;
    qint64 max_unsent_bytes = 64 * 1024;
    // UTC now in milliseconds since 1970.
    std::function<int64_t()> utc_clock_ms;
  };

  explicit GpsdJsonService(Config config, QObject* parent = nullptr);
  ~GpsdJsonService() override;  // cuts the connections

  // Starts listening (and the simulation). On failure an error naming the
  // address and port and why, e.g. "Cannot listen for JSON clients on
  // 127.0.0.1 port 2948: The bound address is already in use".
  common::Status Listen();
  quint16 ServerPort() const { return server_.serverPort(); }
  int ClientCount() const { return static_cast<int>(clients_.size()); }

  // A sentence of the receiver, "$" through CR, as soon as it is read.
  void ReadSentence(std::string_view sentence);
  // The receiver opened or closed; watchers get a DEVICE object.
  void SetReceiverOpen(bool open);

  // Stops listening and closes every connection once its output is
  // written; what is open kCloseTimeout_ms later is cut. finished() follows
  // from the event loop when none is left. A second call does nothing.
  void Shutdown();
  bool IsFinished() const { return finished_; }

 signals:
  void clientAccepted(const QString& peer, int active);
  void clientRefused(const QString& peer);
  void clientDisconnected(const QString& peer, int active, const QString& reason);
  void finished();

 private:
  struct Client {
    QTcpSocket* socket = nullptr;
    QString peer;
    WatchPolicy watch;
    RequestLines lines;
  };

  void AcceptPendingClients();
  void Refuse(QTcpSocket* socket, const QString& peer);
  void ReadRequests(Client* client);
  void Answer(Client* client, const RequestLines::Line& line);
  // False when the client was dropped meanwhile.
  bool Watch(Client* client, const GpsdRequest& request);
  // Queues `bytes` for the client; false when it stopped reading and was
  // dropped.
  bool Send(Client* client, const std::string& bytes);
  // Sends to every watching client, only to those watching in `format`
  // (json or nmea) when one is given.
  void SendToWatchers(const std::string& bytes, bool WatchPolicy::*format = nullptr);
  void SendPosition(const PositionReport& position);
  void Release(Client* client, const QString& reason);
  void onSimulationTimeout();
  void FinishShutdown();
  DeviceDescription Device() const;

  Config config_;
  QTcpServer server_;
  QTimer simulation_timer_;
  QTimer close_timer_;
  std::vector<std::unique_ptr<Client>> clients_;
  FixModel model_;
  std::optional<PositionReport> simulated_;  // the latest simulated report
  std::optional<int64_t> activated_ms_;      // the receiver opened then
  bool shutting_down_ = false;
  bool finished_ = false;
};

}  // namespace relay
