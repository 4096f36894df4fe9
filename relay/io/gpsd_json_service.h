#pragma once
// GpsdJsonService: the relay's second port, speaking the gpsd JSON protocol
// (relay/core/gpsd_json.h) so that programs written for that daemon (map
// programs, cgps, gpspipe, Python's gps module) share the receiver.
//
// A client gets VERSION on connect, then answers to its requests
// (relay/core/gpsd_request.h): VERSION, DEVICES, DEVICE (the receiver; its
// settings are not changed), POLL, and WATCH, which starts or stops its
// reports: DEVICES and WATCH at once, then TPV and SKY (with json) as the
// fix model completes a cycle, and the receiver's own sentences byte for
// byte, each ended by CR LF (with nmea, or raw 1 or 2: the relay reads
// NMEA, so both give the sentences). A WATCH or DEVICE that names another
// device than the receiver gets ERROR "No such device as ..." and changes
// nothing. A DEVICE object tells a watching client when the receiver opens
// or closes. Every bad request is answered with ERROR; the connection
// stays.
//
// In simulation the receiver's position is not reported: every
// simulation_interval_ms a TPV of the simulated position (mode 2, the
// current time) goes out instead, and sentence watchers get a GGA and an
// RMC of it (relay/core/simulated_sentences.h). The receiver's own
// sentences still go to them too.
//
// Limits: at most kMaxClients clients; one more gets ERROR and is closed.
// What a client sends is read kReadPiece bytes at a time, and a request
// may be 8 KiB long (relay/core/gpsd_request.h). A client that has stopped
// reading (relay/core/output_stall.h: more than max_unsent_bytes waiting for
// it in the relay and the kernel, or a backlog that has not shrunk for
// max_stall_ms) is disconnected; nobody else waits for it. A request must
// be complete within partial_request_timeout_ms of its first byte; and
// while more than kMaxClients - kSparePlaces clients are connected, clients
// that watch nothing and have sent no complete request for idle_timeout_ms
// give their places up, the longest silent first, until kSparePlaces are
// free. Both get an ERROR and are closed, so that clients which hold a
// place and say nothing cannot shut others out.
//
// Clients are released, never deleted, while a call for them runs: a
// socket's flush() can report the connection closed at once, and the
// client's object then stays (marked released) until the event loop's next
// turn. Every call that sends says whether the client is still there.
//
// Reports go out from within ReadSentence, so a client has its TPV as soon
// as the sentence that completes the fix is read.
//
// Tells what happens through its signals and prints nothing. Lives on one
// thread, whose event loop serves its sockets and timers.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_splitter.h"
#include "common/core/status.h"
#include "relay/core/fix_model.h"
#include "relay/core/gpsd_json.h"
#include "relay/core/gpsd_request.h"
#include "relay/core/output_stall.h"
#include "relay/core/relay_protocol.h"
#include "relay/io/client_set.h"
#include "relay/io/listening_port.h"

namespace relay {

class GpsdJsonService : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxClients = 32;
  static constexpr qint64 kReadPiece = 4096;
  // Places kept for newcomers: idle clients give them up.
  static constexpr int kSparePlaces = 4;

  struct Config {
    // Every address gets a socket of its own, all on one port.
    std::vector<QHostAddress> addresses = {QHostAddress(QHostAddress::LocalHost),
                                           QHostAddress(QHostAddress::LocalHostIPv6)};
    // An address of a family the machine lacks (no IPv6, say) is skipped
    // with a note, as long as another one listens.
    bool skip_missing_family = true;
    quint16 port = 2948;  // 0: a free port the system picks
    std::string release;  // VERSION's release, the relay's version
    std::string device;   // the receiver's path
    int bps = 4800;
    bool simulation = false;
    std::optional<SimulatedFix> simulated_position;  // none: nothing is simulated
    int simulation_interval_ms = 2000;
    qint64 max_unsent_bytes = 64 * 1024;
    int64_t max_stall_ms = 30000;
    int partial_request_timeout_ms = 10000;
    int idle_timeout_ms = 60000;
    int housekeeping_interval_ms = 1000;  // how often the last two are checked
    // UTC now in milliseconds since 1970.
    std::function<int64_t()> utc_clock_ms;
  };

  explicit GpsdJsonService(Config config, QObject* parent = nullptr);
  ~GpsdJsonService() override;  // cuts the connections

  // Starts listening on every address (and the simulation); nullopt when
  // it listens. On failure the address that failed and why, and nothing
  // listens.
  std::optional<ListeningPort::Failure> Listen();
  quint16 ServerPort() const { return listening_.Port(); }
  // The addresses it listens on ("127.0.0.1", "::1", "any"), and one note for each
  // address it skipped.
  std::vector<QString> ListeningAddresses() const { return listening_.Addresses(); }
  const std::vector<std::string>& listen_notes() const { return listen_notes_; }
  int ClientCount() const { return clients_.Count(); }

  // A sentence of the receiver, "$" through CR, as soon as it is read.
  void ReadSentence(std::string_view sentence);
  // The receiver opened or closed; watchers get a DEVICE object.
  void SetReceiverOpen(bool open);

  // Stops listening and closes every connection once its output is
  // written; what is open ClientSet::kCloseTimeoutMs later is cut.
  // finished() follows from the event loop when none is left. A second call
  // does nothing.
  void Shutdown();
  bool IsFinished() const { return finished_; }

 signals:
  void clientAccepted(const QString& peer, int active);
  void clientRefused(const QString& peer);
  void clientDisconnected(const QString& peer, int active, const QString& reason);
  void finished();

 private:
  // A client and what it asked for (relay/io/client_set.h keeps the rest).
  struct Client : ClientConnection {
    WatchPolicy watch;
    common::LineSplitter lines{kRequestTextRules};
    int64_t last_request_ms = 0;                // or when it connected
    std::optional<int64_t> request_started_ms;  // first byte of an unfinished request
  };

  void AcceptPendingClients();
  void Refuse(QTcpSocket* socket, const QString& peer);
  void ReadRequests(Client* client);
  void Answer(Client* client, const common::LineSplitter::Line& line);
  // False when the client was released meanwhile.
  bool Watch(Client* client, const GpsdRequest& request);
  // Queues `bytes` for the client and hands them to the kernel; false when
  // the client is gone: released before, closed during the write, or
  // dropped now for not reading.
  bool Send(Client* client, const std::string& bytes) { return clients_.Send(client, bytes); }
  // Who of the watching clients gets an object.
  enum class Audience { kEveryWatcher, kJson, kSentences };
  void SendToWatchers(const std::string& bytes, Audience audience = Audience::kEveryWatcher);
  void SendPosition(const PositionReport& position);
  // Sends `error` and closes the connection after it.
  void Dismiss(Client* client, const std::string& error, const QString& reason);
  void onHousekeeping();
  int64_t NowMs() const { return clients_.NowMs(); }
  void onSimulationTimeout();
  void FinishShutdown();
  DeviceDescription Device() const;

  Config config_;
  ListeningPort listening_;
  std::vector<std::string> listen_notes_;
  QTimer simulation_timer_;
  QTimer housekeeping_timer_;
  ClientSet clients_;  // after listening_: cut before the servers go
  FixModel model_;
  std::optional<PositionReport> simulated_;  // the latest simulated report
  std::optional<int64_t> activated_ms_;      // the receiver opened then
  bool shutting_down_ = false;
  bool finished_ = false;
};

}  // namespace relay
