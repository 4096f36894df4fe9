#include "relay/io/relay_service.h"

#include <QEventLoop>
#include <QHostAddress>
#include <cstdio>
#include <filesystem>

namespace relay {
namespace {

const char* const kPeerProperty = "relayPeer";

// "127.0.0.1:50312" for a client that came over IPv4, also on a dual-stack
// socket where Qt shows it as "::ffff:127.0.0.1".
QString PeerText(const QTcpSocket& socket) {
  QHostAddress address = socket.peerAddress();
  bool is_ipv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&is_ipv4);
  if (is_ipv4) address = QHostAddress(ipv4);
  return address.toString() + ":" + QString::number(socket.peerPort());
}

QString PeerOf(const QTcpSocket* socket) { return socket->property(kPeerProperty).toString(); }

void Write(QTcpSocket* socket, const std::string& bytes) {
  socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

RelayService::RelayService(Config config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      receiver_(std::make_unique<GpsConnector>(config_.decimal_separator, config_.clock)),
      debug_log_(config_.clock) {
  const RelaySettings& settings = config_.settings;
  receiver_->SetPortName(QString::fromLocal8Bit(settings.device.c_str()));
  receiver_->SetBaudRate(settings.baud_rate);
  receiver_->SetRawMode(settings.mode == RelayMode::kRaw);
  receiver_->SetSentences(SentenceSelection::kBoth);
  receiver_->SetPollingDelay(kPollingDelayInitial_ms);
  connect(receiver_.get(), &GpsConnector::newGpsData, this, &RelayService::onNewGpsData);
  connect(receiver_.get(), &GpsConnector::newGpsSentence, this, &RelayService::onNewGpsSentence);
  beacon_.setInterval(config_.beacon_interval_ms);
  connect(&beacon_, &QTimer::timeout, this, &RelayService::onBeaconTimeout);
  connect(&server_, &QTcpServer::newConnection, this, &RelayService::AcceptPendingClients);
}

RelayService::~RelayService() {
  for (QTcpSocket*& socket : slots_) {
    if (socket == nullptr) continue;
    socket->disconnect(this);
    socket->abort();
    delete socket;
    socket = nullptr;
  }
}

common::Status RelayService::Start() {
  debug_log_.SetLevel(3);
  debug_log_.SetLogDirectory(config_.log_directory);
  std::error_code ec;
  if (config_.debug && !std::filesystem::is_directory(debug_log_.LogDirectory(), ec)) {
    log_failure_reported_ = true;
    std::fprintf(stderr, "fixrelay: debug log: cannot make the folder %s; the relay runs without its log\n",
                 debug_log_.LogDirectory().c_str());
  }
  Log("Application", "StartUp", "Ready");
  receiver_->Open();
  NoteReceiverState();
  beacon_.start();
  const std::string& port_text = config_.settings.tcp_port;
  const std::optional<uint16_t> port = ParseTcpPort(port_text);
  if (!port) {
    listen_failure_ = NotListening{port_text, false, "not a port number (0 to 65535)"};
    return common::Status::InvalidArgument("Cannot listen on TCP port " + port_text + ": " +
                                           listen_failure_->reason);
  }
  if (!server_.listen(QHostAddress::Any, *port)) {
    const bool in_use = server_.serverError() == QAbstractSocket::AddressInUseError;
    listen_failure_ = NotListening{port_text, in_use, server_.errorString().toStdString()};
    std::string reason = listen_failure_->reason;
    if (in_use) {
      reason += " (another program, perhaps another GPS daemon, uses it; choose another "
                "\"ipport\" in monitor.ini)";
    }
    return common::Status::IoError("Cannot listen on TCP port " + port_text + ": " + reason);
  }
  listen_failure_.reset();
  return {};
}

void RelayService::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  beacon_.stop();
  server_.close();
  receiver_->Close();
  const std::string line = WithLineEnd(ShutdownLine(config_.settings.mode));
  QEventLoop loop;
  int open_connections = 0;
  for (QTcpSocket*& socket : slots_) {
    if (socket == nullptr) continue;
    socket->disconnect(this);
    Write(socket, line);
    if (socket->state() == QAbstractSocket::ConnectedState) {
      ++open_connections;
      connect(socket, &QTcpSocket::disconnected, &loop, [&] {
        if (--open_connections == 0) loop.quit();
      });
      socket->disconnectFromHost();  // sends what is queued first
    }
  }
  if (open_connections > 0) {
    QTimer::singleShot(kCloseTimeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  for (QTcpSocket*& socket : slots_) {
    if (socket == nullptr) continue;
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
  }
  active_connections_ = 0;
}

int RelayService::SlotOfClientPort(quint16 peer_port) const {
  for (int i = 0; i < kMaxConnections; ++i) {
    if (slots_[i] != nullptr && slots_[i]->peerPort() == peer_port) return i;
  }
  return -1;
}

void RelayService::AcceptPendingClients() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setProperty(kPeerProperty, PeerText(*socket));
    // Clients have nothing to say; what they send is dropped, a little at a
    // time, so that a client flooding the relay costs it no memory.
    socket->setReadBufferSize(kClientReadBufferSize);
    connect(socket, &QTcpSocket::readyRead, socket,
            [socket] { socket->skip(socket->bytesAvailable()); });
    int free_slot = -1;
    for (int i = 0; i < kMaxConnections && free_slot < 0; ++i) {
      if (slots_[i] == nullptr) free_slot = i;
    }
    if (shut_down_ || free_slot < 0) {
      Refuse(socket);
    } else {
      Greet(socket, free_slot);
    }
  }
}

void RelayService::Greet(QTcpSocket* socket, int slot) {
  ++active_connections_;
  slots_[slot] = socket;
  connect(socket, &QTcpSocket::disconnected, this,
          [this, socket] { ReleaseClient(socket, QStringLiteral("closed")); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
    if (socket->state() == QAbstractSocket::UnconnectedState) {
      ReleaseClient(socket, socket->errorString());
    }
  });
  for (const std::string& line : GreetingLines(config_.settings.mode, active_connections_)) {
    Write(socket, WithLineEnd(line));
  }
  const QString peer = PeerOf(socket);
  Log("Connection", "Accept", "from " + peer.toStdString());
  emit clientAccepted(peer, active_connections_);
}

void RelayService::Refuse(QTcpSocket* socket) {
  for (const std::string& line : RefusalLines(config_.settings.mode)) {
    Write(socket, WithLineEnd(line));
  }
  const QString peer = PeerOf(socket);
  Log("Connection", "Denied", "from " + peer.toStdString());
  emit clientRefused(peer);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // A client that does not read its refusal is not waited for long.
  QTimer::singleShot(kCloseTimeout_ms, socket, [socket] { socket->abort(); });
  socket->disconnectFromHost();
}

void RelayService::ReleaseClient(QTcpSocket* socket, const QString& reason) {
  int slot = -1;
  for (int i = 0; i < kMaxConnections && slot < 0; ++i) {
    if (slots_[i] == socket) slot = i;
  }
  if (slot < 0) return;  // released already
  slots_[slot] = nullptr;
  --active_connections_;
  socket->disconnect(this);
  const QString peer = PeerOf(socket);
  Log("Connection", "Disconnect", "from " + peer.toStdString());
  emit clientDisconnected(peer, active_connections_, reason);
  socket->deleteLater();
}

void RelayService::SendToClients(const std::string& bytes) {
  for (int i = 0; i < kMaxConnections; ++i) {
    QTcpSocket* socket = slots_[i];
    if (socket == nullptr) continue;
    Write(socket, bytes);
    if (socket->bytesToWrite() > config_.max_unsent_bytes) {
      ReleaseClient(socket, QStringLiteral("stopped reading"));
      socket->abort();
    }
  }
}

std::string RelayService::CurrentReportLine() const {
  const LocalDays now = config_.clock();
  if (config_.simulation) return SimulationLine(now, config_.settings.simulated_position);
  return PositionRecordLine(ReceiverReportOf(*receiver_), now);
}

void RelayService::NoteReceiverState() {
  const bool open = receiver_->IsOpen();
  if (receiver_state_known_ && open == receiver_open_) return;
  receiver_state_known_ = true;
  receiver_open_ = open;
  const QString reason = open ? QString()
                         : receiver_->OpenError().empty()
                             ? QStringLiteral("the device went away")
                             : QString::fromStdString(receiver_->OpenError());
  emit receiverOpenChanged(open, reason);
}

void RelayService::SendData() {
  NoteReceiverState();
  if (!receiver_->RawMode()) {
    const std::string line = CurrentReportLine();
    SendToClients(WithLineEnd(line));
    Log("SendData", "Sending", line);
  }
  emit reportSent();
}

void RelayService::onBeaconTimeout() {
  if (!receiver_->IsOpen()) receiver_->Open();
  SendData();  // notes a change of the receiver's state
}

void RelayService::onNewGpsData() {
  beacon_.stop();
  SendData();
  if (!shut_down_) beacon_.start();
}

void RelayService::onNewGpsSentence(const QByteArray& sentence) {
  const std::string line =
      RawSentenceLine(std::string_view(sentence.constData(), static_cast<size_t>(sentence.size())));
  SendToClients(WithLineEnd(line));
  Log("SendData", "Sending", line);
}

QString RelayService::NumConnectionsText() const {
  if (!receiver_->IsOpen() && !config_.simulation) return QStringLiteral("no GPS attached");
  return QStringLiteral("%1 active connection(s)").arg(active_connections_);
}

QString RelayService::StatusText() const {
  if (receiver_->IsOpen()) {
    return QStringLiteral("%1 visible Sats (%2)")
        .arg(receiver_->Satellites())
        .arg(QString::fromLatin1(receiver_->UtcTime().c_str()));
  }
  return config_.simulation ? QStringLiteral("simulation mode") : QString();
}

void RelayService::Log(std::string_view category, std::string_view action, std::string_view text) {
  if (!config_.debug) return;
  const common::Status status = debug_log_.Debug(category, action, text);
  if (status.ok() || log_failure_reported_) return;
  log_failure_reported_ = true;
  std::fprintf(stderr, "fixrelay: debug log: %s (the relay runs on; later log errors are not shown)\n",
               status.message().c_str());
}

}  // namespace relay
