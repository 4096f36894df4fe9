#include "relay/io/gpsd_json_service.h"

#include <algorithm>
#include <chrono>

#include "relay/io/peer_text.h"

namespace relay {
namespace {

int64_t SystemUtc_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

GpsdJsonService::GpsdJsonService(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
  if (!config_.utc_clock_ms) config_.utc_clock_ms = SystemUtc_ms;
  simulation_timer_.setInterval(config_.simulation_interval_ms);
  connect(&simulation_timer_, &QTimer::timeout, this, &GpsdJsonService::onSimulationTimeout);
  close_timer_.setSingleShot(true);
  close_timer_.setInterval(kCloseTimeout_ms);
  connect(&close_timer_, &QTimer::timeout, this, &GpsdJsonService::FinishShutdown);
  connect(&server_, &QTcpServer::newConnection, this, &GpsdJsonService::AcceptPendingClients);
}

GpsdJsonService::~GpsdJsonService() {
  for (const std::unique_ptr<Client>& client : clients_) {
    client->socket->disconnect(this);
    client->socket->abort();
    delete client->socket;
  }
}

common::Status GpsdJsonService::Listen() {
  if (!server_.listen(config_.address, config_.port)) {
    return common::Status::IoError(
        "Cannot listen for JSON clients on " + config_.address.toString().toStdString() +
        " port " + std::to_string(config_.port) + ": " + server_.errorString().toStdString());
  }
  if (config_.simulation) simulation_timer_.start();
  return {};
}

DeviceDescription GpsdJsonService::Device() const {
  return {config_.device, config_.bps, activated_ms_};
}

void GpsdJsonService::AcceptPendingClients() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    const QString peer = PeerText(*socket);
    // Qt reads no more than this ahead of ReadRequests.
    socket->setReadBufferSize(kReadPiece);
    if (shutting_down_ || ClientCount() >= kMaxClients) {
      Refuse(socket, peer);
      continue;
    }
    clients_.push_back(std::make_unique<Client>());
    Client* client = clients_.back().get();
    client->socket = socket;
    client->peer = peer;
    connect(socket, &QTcpSocket::readyRead, this, [this, client] { ReadRequests(client); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, client] { Release(client, QStringLiteral("closed")); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, client] {
      if (client->socket->state() == QAbstractSocket::UnconnectedState) {
        Release(client, client->socket->errorString());
      }
    });
    emit clientAccepted(peer, ClientCount());
    Send(client, VersionObject(config_.release));
  }
}

void GpsdJsonService::Refuse(QTcpSocket* socket, const QString& peer) {
  const std::string error = ErrorObject("Too many clients: at most " +
                                        std::to_string(kMaxClients) + " at a time");
  socket->write(error.data(), static_cast<qint64>(error.size()));
  emit clientRefused(peer);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // A client that does not read its refusal is not waited for long.
  QTimer::singleShot(kCloseTimeout_ms, socket, [socket] { socket->abort(); });
  socket->disconnectFromHost();
}

void GpsdJsonService::Release(Client* client, const QString& reason) {
  const auto found = std::ranges::find(clients_, client, &std::unique_ptr<Client>::get);
  if (found == clients_.end()) return;  // released already
  const QString peer = client->peer;
  QTcpSocket* socket = client->socket;
  socket->disconnect(this);
  socket->deleteLater();
  clients_.erase(found);
  if (!shutting_down_) emit clientDisconnected(peer, ClientCount(), reason);
  if (shutting_down_ && clients_.empty()) {
    QMetaObject::invokeMethod(this, &GpsdJsonService::FinishShutdown, Qt::QueuedConnection);
  }
}

bool GpsdJsonService::Send(Client* client, const std::string& bytes) {
  QTcpSocket* socket = client->socket;
  socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Into the kernel at once rather than at the event loop's next turn: a
  // report reaches every watcher while the sentence that made it is new.
  socket->flush();
  if (socket->bytesToWrite() <= config_.max_unsent_bytes) return true;
  Release(client, QStringLiteral("stopped reading"));
  socket->abort();
  return false;
}

void GpsdJsonService::SendToWatchers(const std::string& bytes, bool WatchPolicy::*format) {
  // Send may drop a client, so walk a copy of the list.
  std::vector<Client*> watchers;
  for (const std::unique_ptr<Client>& client : clients_) {
    if (client->watch.enable && (format == nullptr || client->watch.*format)) {
      watchers.push_back(client.get());
    }
  }
  for (Client* client : watchers) Send(client, bytes);
}

void GpsdJsonService::ReadRequests(Client* client) {
  char piece[kReadPiece];
  while (true) {
    const qint64 got = client->socket->read(piece, sizeof piece);
    if (got <= 0) return;
    for (const RequestLines::Line& line :
         client->lines.Append(std::string_view(piece, static_cast<size_t>(got)))) {
      // A client dropped for not reading its answers is gone: stop here.
      if (std::ranges::find(clients_, client, &std::unique_ptr<Client>::get) == clients_.end()) {
        return;
      }
      Answer(client, line);
    }
    if (std::ranges::find(clients_, client, &std::unique_ptr<Client>::get) == clients_.end()) {
      return;
    }
  }
}

void GpsdJsonService::Answer(Client* client, const RequestLines::Line& line) {
  if (line.overlong) {
    Send(client, ErrorObject("Request too long: more than " +
                             std::to_string(RequestLines::kMaxLineLength) +
                             " bytes without a line end; discarded"));
    return;
  }
  for (const GpsdRequest& request : ParseGpsdRequestLine(line.text)) {
    bool sent = true;
    switch (request.kind) {
      case GpsdRequest::Kind::kVersion:
        sent = Send(client, VersionObject(config_.release));
        break;
      case GpsdRequest::Kind::kDevices:
        sent = Send(client, DevicesObject(Device()));
        break;
      case GpsdRequest::Kind::kPoll:
        sent = Send(client, PollObject(config_.utc_clock_ms(), activated_ms_.has_value(),
                                       config_.simulation ? simulated_ : model_.LatestPosition(),
                                       config_.simulation ? std::nullopt : model_.LatestSky(),
                                       config_.device));
        break;
      case GpsdRequest::Kind::kWatch:
        sent = Watch(client, request);
        break;
      case GpsdRequest::Kind::kError:
        sent = Send(client, ErrorObject(request.error));
        break;
    }
    if (!sent) return;
  }
}

bool GpsdJsonService::Watch(Client* client, const GpsdRequest& request) {
  WatchPolicy& watch = client->watch;
  if (request.has_argument) {
    watch.enable = request.enable.value_or(true);
    if (request.json) watch.json = *request.json;
    if (request.nmea) watch.nmea = *request.nmea;
    // Watching without naming a format means the JSON reports.
    if (watch.enable && !request.json && !request.nmea && !watch.nmea) watch.json = true;
    watch.other_members = request.other_members;
    if (watch.enable && !Send(client, DevicesObject(Device()))) return false;
  }
  return Send(client, WatchObject(watch));
}

void GpsdJsonService::ReadSentence(std::string_view sentence) {
  // Byte for byte, each with CR LF: the framer cut it after its CR.
  SendToWatchers(std::string(sentence) + "\n", &WatchPolicy::nmea);
  if (config_.simulation) return;
  for (const CycleReport& report : model_.ReadSentence(sentence)) {
    SendPosition(report.position);
    if (report.sky) SendToWatchers(SkyObject(*report.sky, config_.device), &WatchPolicy::json);
  }
}

void GpsdJsonService::SendPosition(const PositionReport& position) {
  SendToWatchers(PositionObject(position, config_.device), &WatchPolicy::json);
}

void GpsdJsonService::SetReceiverOpen(bool open) {
  if (open == activated_ms_.has_value()) return;
  activated_ms_ = open ? std::optional<int64_t>(config_.utc_clock_ms()) : std::nullopt;
  SendToWatchers(DeviceObject(Device()));
}

void GpsdJsonService::onSimulationTimeout() {
  simulated_ = SimulatedPosition(config_.simulated_position, config_.utc_clock_ms());
  if (simulated_) SendPosition(*simulated_);
}

void GpsdJsonService::Shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  server_.close();
  simulation_timer_.stop();
  if (clients_.empty()) {
    QMetaObject::invokeMethod(this, &GpsdJsonService::FinishShutdown, Qt::QueuedConnection);
    return;
  }
  close_timer_.start();
  // Qt closes each connection once its output is written; Release follows.
  std::vector<QTcpSocket*> sockets;
  for (const std::unique_ptr<Client>& client : clients_) sockets.push_back(client->socket);
  for (QTcpSocket* socket : sockets) socket->disconnectFromHost();
}

void GpsdJsonService::FinishShutdown() {
  if (finished_) return;
  finished_ = true;
  close_timer_.stop();
  while (!clients_.empty()) {
    QTcpSocket* socket = clients_.back()->socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    clients_.pop_back();
  }
  emit finished();
}

}  // namespace relay
