/*
 * Passes what one GPS receiver reports on to TCP clients, and runs the JSON service beside them on
 * a port of its own. Start opens the receiver, starts the beacon timer and then listens; from
 * there the event loop drives everything. New receiver data and beacon timeouts both end in
 * SendData, which sends one record line to the clients, while raw sentences take their own path
 * through onNewGpsSentence. Shutdown closes both ports' clients and finished() waits for the last
 * of them. The shutting_down_ flag keeps late events from starting anything again.
 */
#include "relay/io/relay_service.h"

#include <QHostAddress>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "relay/io/listen_addresses.h"
#include "relay/io/peer_text.h"

namespace relay {
namespace {

void Write(QTcpSocket* socket, const std::string& bytes) {
  socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

// Only sets up and connects; nothing is opened before Start, so the owner can first connect to the
// signals that Start may emit. The initializers of receiver_ and clients_ read config_, not the
// moved-from parameter, so config_ must stay declared before them.
RelayService::RelayService(Config config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      receiver_(std::make_unique<GpsConnector>(config_.decimal_separator, config_.clock)),
      clients_(this,
               {kMaxConnections, {config_.max_unsent_bytes, config_.max_stall_ms},
                /*flush_each_send=*/false},
               [this](const ClientConnection& client, const QString& reason) {
                 NoteReleased(client, reason);
               }) {
  const RelaySettings& settings = config_.settings;
  receiver_->SetPortName(QString::fromLocal8Bit(settings.device.c_str()));
  receiver_->SetBaudRate(settings.baud_rate);
  receiver_->SetRawMode(settings.mode == RelayMode::kRaw);
  receiver_->SetSentences(SentenceSelection::kBoth);
  receiver_->SetPollingDelay(config_.receiver_polling_delay_ms);
  connect(receiver_.get(), &GpsConnector::newGpsData, this, &RelayService::onNewGpsData);
  connect(receiver_.get(), &GpsConnector::newGpsSentence, this, &RelayService::onNewGpsSentence);
  beacon_.setInterval(config_.beacon_interval_ms);
  connect(&beacon_, &QTimer::timeout, this, &RelayService::onBeaconTimeout);
  connect(&listening_, &ListeningPort::newConnection, this, &RelayService::AcceptPendingClients);
}

RelayService::~RelayService() = default;

// The returned status speaks for the relay's own port alone. When that port fails, the receiver
// and the beacon are running all the same and the JSON service is still started; its failure is
// told by JsonListenError.
common::Status RelayService::Start() {
  DebugLog* log = config_.debug_log;
  std::error_code ec;
  if (log != nullptr && log->Writes() &&
      !std::filesystem::is_directory(log->log_directory(), ec)) {
    // Set here so that a failing StartUp entry just below does not bring a second warning about
    // the same log.
    log_failure_reported_ = true;
    emit warning(QStringLiteral("debug log: cannot make the folder %1; the relay runs without its log")
                     .arg(QString::fromStdString(log->log_directory())));
  }
  Log("Application", "StartUp", "Ready");
  receiver_->Open();
  // The first call reports the state whatever it is, so a receiver that failed to open is
  // announced at once.
  NoteReceiverState();
  beacon_.start();
  const common::Status status = ListenForClients();
  // After the relay's own port, which so keeps the lower descriptor.
  StartJsonService();
  return status;
}

// Each way out keeps listen_failure_ in step with the returned status: filled with the port,
// whether it was in use and the reason on failure, cleared on success.
common::Status RelayService::ListenForClients() {
  const std::string& port_text = config_.settings.tcp_port;
  const std::optional<uint16_t> port = ParseTcpPort(port_text);
  if (!port) {
    listen_failure_ = NotListening{port_text, false, "not a port number (0 to 65535)"};
    return common::Status::InvalidArgument("Cannot listen on TCP port " + port_text + ": " +
                                           listen_failure_->reason);
  }
  const common::StatusOr<std::vector<QHostAddress>> addresses =
      ListenAddresses(config_.settings.ip_address);
  if (!addresses.ok()) {
    listen_failure_ = NotListening{port_text, false, addresses.status().message()};
    return common::Status::InvalidArgument(
        "Cannot listen on TCP port " + port_text + " of " + listen_failure_->reason +
        " (\"ipaddress\" is an address, a host name or \"any\")");
  }
  const bool every_address = *addresses == std::vector<QHostAddress>{QHostAddress::Any};
  // The last argument allows skipping a missing address family. An empty setting gives two
  // addresses, so one may be skipped; "any" gives a single one, which must listen.
  if (const auto failure = listening_.Listen(
          *addresses, *port, addresses->size() > 1)) {
    const bool in_use = failure->error == QAbstractSocket::AddressInUseError;
    listen_failure_ = NotListening{port_text, in_use, failure->reason};
    std::string reason = listen_failure_->reason;
    if (in_use) {
      reason += " (another program, perhaps another GPS daemon, uses it; choose another "
                "\"ipport\" in monitor.ini)";
    }
    const std::string where =
        every_address ? std::string() : " of " + failure->address.toString().toStdString();
    return common::Status::IoError("Cannot listen on TCP port " + port_text + where + ": " +
                                   reason);
  }
  listen_failure_.reset();
  return {};
}

// Empty both when the JSON port listens and when it was switched off with port 0, since only
// failures fill json_port_off_.
std::string RelayService::JsonListenError() const {
  if (!json_port_off_) return {};
  return "Cannot listen for JSON clients on " + json_port_off_->where + ": " +
         json_port_off_->reason;
}

// On each early return json_ stays null, or is reset to it, and the relay runs without the
// service. Code that uses json_ outside the service's own signal handlers therefore has to test it
// first.
void RelayService::StartJsonService() {
  json_port_off_.reset();
  const RelaySettings& settings = config_.settings;
  const std::optional<uint16_t> port =
      config_.json_on_any_free_port ? 0 : ParseTcpPort(settings.json_port);
  // Port 0 has two meanings: from the settings it switches the service off, with
  // json_on_any_free_port it asks the system for a free port. An unreadable port is an empty
  // optional, which does not equal 0, and so reaches the next test.
  if (port == 0 && !config_.json_on_any_free_port) return;
  if (!port) {
    json_port_off_ = JsonPortOff{"port " + settings.json_port, "not a port number (0 to 65535)"};
    return;
  }
  const common::StatusOr<std::vector<QHostAddress>> addresses =
      ListenAddresses(settings.json_address);
  if (!addresses.ok()) {
    json_port_off_ = JsonPortOff{
        settings.json_address,
        addresses.status().reason() + " (\"jsonaddress\" is an address, a host name or \"any\")"};
    return;
  }
  json_ = std::make_unique<GpsdJsonService>(JsonServiceConfig(*addresses, *port));
  if (const std::optional<ListeningPort::Failure> failure = json_->Listen()) {
    json_port_off_ = JsonPortOff{ListeningPort::PlaceOf(*failure), failure->reason};
    json_.reset();
    return;
  }
  // Start noted the receiver's state before json_ existed, so the service has to be told here;
  // otherwise it would learn of an open receiver only at the next report.
  json_->SetReceiverOpen(receiver_->IsOpen());
  ConnectJsonService();
}

GpsdJsonService::Config RelayService::JsonServiceConfig(std::vector<QHostAddress> addresses,
                                                        uint16_t port) const {
  const RelaySettings& settings = config_.settings;
  GpsdJsonService::Config json;
  // Of the loopback pair or a name's addresses, those of a family the
  // machine lacks are skipped; an address named alone must listen.
  json.skip_missing_family = addresses.size() > 1;
  // Moved only after size() was read above, because the moved-from vector no longer tells how many
  // addresses there were.
  json.addresses = std::move(addresses);
  json.port = port;
  json.release = kRelayVersion;
  json.device = settings.device;
  json.bps = BaudRateBitsPerSecond(settings.baud_rate);
  json.simulation = config_.simulation;
  json.simulated_position = ParseSimulatedPosition(settings.simulated_position);
  // Simulated JSON reports so keep the same pace as the relay's own beacon.
  json.simulation_interval_ms = config_.beacon_interval_ms;
  json.max_unsent_bytes = config_.max_unsent_bytes;
  json.max_stall_ms = config_.max_stall_ms;
  json.partial_request_timeout_ms = config_.json_partial_request_timeout_ms;
  json.idle_timeout_ms = config_.json_idle_timeout_ms;
  json.housekeeping_interval_ms = config_.json_housekeeping_interval_ms;
  json.utc_clock_ms = config_.utc_clock_ms;
  return json;
}

void RelayService::ConnectJsonService() {
  // With json_ as the context object the connection ends when the service is destroyed, so the
  // lambda cannot run on a null json_. The view borrows the byte array's memory and is good for
  // this call only.
  connect(receiver_.get(), &GpsConnector::sentenceRead, json_.get(), [this](const QByteArray& s) {
    json_->ReadSentence(std::string_view(s.constData(), static_cast<size_t>(s.size())));
  });
  connect(json_.get(), &GpsdJsonService::clientAccepted, this, [this](const QString& peer, int active) {
    LogClientEvent("Accept", "JSON from ", peer);
    emit jsonClientAccepted(peer, active);
  });
  connect(json_.get(), &GpsdJsonService::clientRefused, this, [this](const QString& peer) {
    LogClientEvent("Denied", "JSON from ", peer);
    emit jsonClientRefused(peer);
  });
  connect(json_.get(), &GpsdJsonService::clientDisconnected, this,
          [this](const QString& peer, int active, const QString& reason) {
            LogClientEvent("Disconnect", "JSON from ", peer);
            emit jsonClientDisconnected(peer, active, reason);
          });
  // The service may finish before or after the relay's own clients are gone, so its signal leads
  // to the shared test and not straight to FinishShutdown.
  connect(json_.get(), &GpsdJsonService::finished, this, &RelayService::FinishShutdownWhenClosed);
}

// The flag goes up first: AcceptPendingClients then refuses connections still waiting, and
// onNewGpsData does not restart the beacon stopped here. Completion is reported later through
// finished(), once both sets of clients are closed.
void RelayService::Shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  beacon_.stop();
  listening_.Close();
  receiver_->Close();
  if (json_ != nullptr) json_->Shutdown();
  // From here on a client's going is no news: no signal, no log entry.
  clients_.CloseAll(WithLineEnd(ShutdownLine(config_.settings.mode)),
                    [this] { FinishShutdownWhenClosed(); });
}

// Reached from both sides, and whichever closes last gets through. If the JSON service finishes
// while two relay clients are still open, nothing happens until those have gone.
void RelayService::FinishShutdownWhenClosed() {
  if (ActiveConnections() == 0 && (json_ == nullptr || json_->IsFinished())) FinishShutdown();
}

void RelayService::FinishShutdown() {
  // Both sides can pass the test above, so this guard keeps finished() to a single emission.
  if (finished_) return;
  finished_ = true;
  clients_.CutAll();
  emit finished();
}

int RelayService::ActiveConnections() const { return clients_.Count(); }

RelayService::ReportState RelayService::CurrentState() const {
  ReportState state;
  state.receiver_open = receiver_->IsOpen();
  state.simulation = config_.simulation;
  state.active_connections = ActiveConnections();
  state.json_connections = json_ != nullptr ? json_->ClientCount() : 0;
  state.satellites = receiver_->satellites();
  state.utc_time = receiver_->utc_time();
  return state;
}

// Compares the port alone and gives the slot of the first client that matches, or -1 when none
// does.
int RelayService::SlotOfClientPort(quint16 peer_port) const {
  for (const ClientConnection* client : clients_.Clients()) {
    if (client->socket->peerPort() == peer_port) return client->slot;
  }
  return -1;
}

void RelayService::AcceptPendingClients() {
  // One newConnection signal can stand for several waiting connections, so the queue is emptied
  // each time.
  while (QTcpSocket* socket = listening_.NextPendingConnection()) {
    const QString peer = PeerText(*socket);
    // Clients have nothing to say; what they send is dropped, a little at a
    // time, so that a client flooding the relay costs it no memory.
    socket->setReadBufferSize(kClientReadBufferSize);
    // Connected before the choice below, so refused clients are drained too. Without the skip the
    // limited buffer would fill, and Qt stops reading from a socket whose buffer is full.
    connect(socket, &QTcpSocket::readyRead, socket,
            [socket] { socket->skip(socket->bytesAvailable()); });
    if (shutting_down_ || clients_.Full()) {
      Refuse(socket, peer);
    } else {
      Greet(socket, peer);
    }
  }
}

void RelayService::Greet(QTcpSocket* socket, const QString& peer) {
  // Added before counting, so that the number given to GreetingLines and clientAccepted includes
  // the newcomer: 1 for the first client.
  clients_.Add<ClientConnection>(socket, peer);
  const int active = ActiveConnections();
  for (const std::string& line : GreetingLines(config_.settings.mode, active)) {
    Write(socket, WithLineEnd(line));
  }
  LogClientEvent("Accept", "from ", peer);
  emit clientAccepted(peer, active);
}

// The socket is never added to clients_, so the count stays as it is and no clientDisconnected
// follows for this peer.
void RelayService::Refuse(QTcpSocket* socket, const QString& peer) {
  std::string lines;
  for (const std::string& line : RefusalLines(config_.settings.mode)) lines += WithLineEnd(line);
  // A client that does not read its refusal is not waited for long.
  ClientSet::Refuse(socket, lines);
  LogClientEvent("Denied", "from ", peer);
  emit clientRefused(peer);
}

void RelayService::NoteReleased(const ClientConnection& client, const QString& reason) {
  LogClientEvent("Disconnect", "from ", client.peer);
  emit clientDisconnected(client.peer, ActiveConnections(), reason);
}

// Send may release a client that has stopped reading, by the limits given in the constructor. Its
// result can be ignored because the loop does not touch that client again.
void RelayService::SendToClients(const std::string& bytes) {
  // The line waits in each socket's queue until the event loop's next turn.
  for (ClientConnection* client : clients_.Clients()) clients_.Send(client, bytes);
}

std::string RelayService::CurrentReportLine() const {
  const LocalDays now = config_.clock();
  // Simulation goes first: the receiver's own position is not consulted at all then, even if it is
  // open.
  if (config_.simulation) return SimulationLine(now, config_.settings.simulated_position);
  ReceiverReport report = ReceiverReportOf(*receiver_);
  // A receiver that is gone has no current fix, whatever it said last.
  if (!receiver_->IsOpen()) report.valid = false;
  return PositionRecordLine(report, now);
}

// The JSON service is told on each call, but receiverOpenChanged goes out only for the first call
// and for real changes. A receiver that cannot be opened is thus announced once, not again at each
// beacon.
void RelayService::NoteReceiverState() {
  const bool open = receiver_->IsOpen();
  if (json_ != nullptr) json_->SetReceiverOpen(open);
  if (receiver_state_known_ && open == receiver_open_) return;
  receiver_state_known_ = true;
  receiver_open_ = open;
  // A closed receiver whose open_status() is still ok had been opened successfully, so it went
  // away later; otherwise the status says why opening failed.
  const QString reason = open ? QString()
                         : receiver_->open_status().ok()
                             ? QStringLiteral("the device went away")
                             : QString::fromStdString(receiver_->open_status().message());
  emit receiverOpenChanged(open, reason);
}

void RelayService::SendData() {
  NoteReceiverState();
  // In raw mode no record is made, yet reportSent still follows, so listeners cannot take it as
  // proof that a line went out.
  if (!receiver_->raw_mode()) {
    const std::string line = CurrentReportLine();
    SendToClients(WithLineEnd(line));
    Log("SendData", "Sending", line);
  }
  emit reportSent();
}

// Also the retry timer for a receiver that is closed: opening is tried once per interval, and a
// report goes out whether or not it succeeds.
void RelayService::onBeaconTimeout() {
  if (!receiver_->IsOpen()) receiver_->Open();
  SendData();  // notes a change of the receiver's state
}

// Restarting the timer makes the beacon fire only after a full interval without new data. With an
// interval of 2 seconds and data each second it does not fire.
void RelayService::onNewGpsData() {
  beacon_.stop();
  SendData();
  // A slot connected to a signal of SendData may have called Shutdown meanwhile; starting the
  // timer then would bring reports back during the shutdown.
  if (!shutting_down_) beacon_.start();
}

// Sends the line at once and leaves the beacon alone; only onNewGpsData restarts it.
void RelayService::onNewGpsSentence(const QByteArray& sentence) {
  const std::string line =
      RawSentenceLine(std::string_view(sentence.constData(), static_cast<size_t>(sentence.size())));
  SendToClients(WithLineEnd(line));
  Log("SendData", "Sending", line);
}

void RelayService::LogClientEvent(std::string_view action, std::string_view from,
                                  const QString& peer) {
  // Returns before the throttle is asked, so Admit counts only events that could have been
  // written.
  if (config_.debug_log == nullptr || !config_.debug_log->Writes()) return;
  const std::string text = peer.toStdString();
  // The address without the port: a client that reconnects in a loop comes
  // from a new port every time.
  const std::string address = text.substr(0, text.rfind(':'));
  const ClientEventThrottle::Decision decision =
      client_events_.Admit(address, std::chrono::steady_clock::now());
  if (!decision.log) return;
  Log("Connection", action, std::string(from) + text + LeftOutNote(decision.left_out));
}

// Each entry is still tried after a failure, but only the first failure is told. The flag is set
// before the signal, so a slot that causes another entry cannot set off a second warning.
void RelayService::Log(std::string_view category, std::string_view action, std::string_view text) {
  if (config_.debug_log == nullptr) return;
  const common::Status status = config_.debug_log->Debug(category, action, text);
  if (status.ok() || log_failure_reported_) return;
  log_failure_reported_ = true;
  emit warning(QStringLiteral("debug log: %1 (the relay runs on; later log errors are not shown)")
                   .arg(QString::fromStdString(status.message())));
}

}  // namespace relay
