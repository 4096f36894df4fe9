#include "relay/io/gpsd_json_service.h"

#include <algorithm>
#include <chrono>

#include "relay/core/simulated_sentences.h"
#include "relay/io/peer_text.h"
#include "relay/io/unsent_bytes.h"

namespace relay {
namespace {

// The ERROR for a device the relay does not have.
std::string NoSuchDevice(const std::string& path) {
  return ErrorObject("No such device as " + path);
}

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
  housekeeping_timer_.setInterval(config_.housekeeping_interval_ms);
  connect(&housekeeping_timer_, &QTimer::timeout, this, &GpsdJsonService::onHousekeeping);
  connect(&listening_, &ListeningPort::newConnection, this,
          &GpsdJsonService::AcceptPendingClients);
  clock_.start();
}

GpsdJsonService::~GpsdJsonService() {
  for (const std::unique_ptr<Client>& client : clients_) {
    client->socket->disconnect(this);
    client->socket->abort();
    delete client->socket;
  }
}

namespace {

// The errors of an address whose family the machine does not have.
std::string ListenError(const ListeningPort::Failure& failure) {
  return "Cannot listen for JSON clients on " + failure.address.toString().toStdString() +
         " port " + std::to_string(failure.port) + ": " + failure.reason;
}

}  // namespace

common::Status GpsdJsonService::Listen() {
  if (const auto failure =
          listening_.Listen(config_.addresses, config_.port, config_.skip_missing_family)) {
    return common::Status::IoError(ListenError(*failure));
  }
  listen_notes_.clear();
  for (const ListeningPort::Failure& skipped : listening_.Skipped()) {
    listen_notes_.push_back(ListenError(skipped) + "; skipped, the machine lacks that family");
  }
  if (config_.simulation) simulation_timer_.start();
  housekeeping_timer_.start();
  return {};
}

DeviceDescription GpsdJsonService::Device() const {
  return {config_.device, config_.bps, activated_ms_};
}

void GpsdJsonService::AcceptPendingClients() {
  while (QTcpSocket* socket = listening_.NextPendingConnection()) {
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
    client->stall = OutputStall({config_.max_unsent_bytes, config_.max_stall_ms});
    client->last_request_ms = Now_ms();
    connect(socket, &QTcpSocket::readyRead, this, [this, client] { ReadRequests(client); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, client] { Release(client, QStringLiteral("closed")); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, client] {
      if (!client->released && client->socket->state() == QAbstractSocket::UnconnectedState) {
        Release(client, client->socket->errorString());
      }
    });
    emit clientAccepted(peer, ClientCount());
    Send(client, VersionObject(config_.release));
  }
}

namespace {

// Closes `socket` once its output is written, or cuts it kCloseTimeout_ms
// later if the peer does not read it; the socket then deletes itself.
void LetGo(QTcpSocket* socket, int close_timeout_ms) {
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(close_timeout_ms, socket, [socket] { socket->abort(); });
  socket->disconnectFromHost();
}

}  // namespace

void GpsdJsonService::Refuse(QTcpSocket* socket, const QString& peer) {
  const std::string error = ErrorObject("Too many clients: at most " +
                                        std::to_string(kMaxClients) + " at a time");
  socket->write(error.data(), static_cast<qint64>(error.size()));
  emit clientRefused(peer);
  LetGo(socket, kCloseTimeout_ms);
}

void GpsdJsonService::Release(Client* client, const QString& reason, bool let_output_out) {
  if (client->released) return;
  const auto found = std::ranges::find(clients_, client, &std::unique_ptr<Client>::get);
  if (found == clients_.end()) return;
  client->released = true;
  QTcpSocket* socket = client->socket;
  socket->disconnect(this);
  // Deleted at the next turn, when no call for this client runs any more.
  if (released_.empty()) {
    QMetaObject::invokeMethod(this, [this] { released_.clear(); }, Qt::QueuedConnection);
  }
  released_.push_back(std::move(*found));
  clients_.erase(found);
  if (let_output_out) {
    LetGo(socket, kCloseTimeout_ms);
  } else {
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    socket->deleteLater();
  }
  if (!shutting_down_) emit clientDisconnected(client->peer, ClientCount(), reason);
  if (shutting_down_ && clients_.empty()) {
    QMetaObject::invokeMethod(this, &GpsdJsonService::FinishShutdown, Qt::QueuedConnection);
  }
}

void GpsdJsonService::Dismiss(Client* client, const std::string& error, const QString& reason) {
  if (Send(client, ErrorObject(error))) Release(client, reason, true);
}

bool GpsdJsonService::DropIfStopped(Client* client, int64_t unsent_bytes) {
  if (!client->stall.Stopped(unsent_bytes, Now_ms())) return false;
  Release(client, QStringLiteral("stopped reading"));
  return true;
}

bool GpsdJsonService::Send(Client* client, const std::string& bytes) {
  if (client->released) return false;
  QTcpSocket* socket = client->socket;
  // Measured before this piece: a reader has taken what it was sent.
  const int64_t unsent_before = UnsentBytes(*socket);
  if (DropIfStopped(client, unsent_before)) return false;
  socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Into the kernel at once rather than at the event loop's next turn: a
  // report reaches every watcher while the sentence that made it is new.
  // The flush can find the connection closed and release the client.
  socket->flush();
  if (client->released) return false;
  // Once the kernel took the piece whole, what waits grew by its size at
  // most: the kernel need not be asked again.
  const int64_t unsent = socket->bytesToWrite() == 0
                             ? unsent_before + static_cast<int64_t>(bytes.size())
                             : UnsentBytes(*socket);
  if (unsent <= config_.max_unsent_bytes) return true;
  Release(client, QStringLiteral("stopped reading"));
  return false;
}

void GpsdJsonService::SendToWatchers(const std::string& bytes, Audience audience) {
  // Send may drop a client, so walk a copy of the list.
  std::vector<Client*> watchers;
  for (const std::unique_ptr<Client>& client : clients_) {
    const WatchPolicy& watch = client->watch;
    const bool wanted = audience == Audience::kJson        ? watch.json
                        : audience == Audience::kSentences ? watch.WantsSentences()
                                                           : true;
    if (watch.enable && wanted) watchers.push_back(client.get());
  }
  for (Client* client : watchers) Send(client, bytes);
}

void GpsdJsonService::ReadRequests(Client* client) {
  char piece[kReadPiece];
  while (!client->released) {
    const qint64 got = client->socket->read(piece, sizeof piece);
    if (got <= 0) return;
    const int64_t now_ms = Now_ms();
    const std::vector<common::LineSplitter::Line> lines =
        client->lines.Append(std::string_view(piece, static_cast<size_t>(got)));
    // A request's time runs from its first byte.
    if (!client->lines.InsideLine()) {
      client->request_started_ms.reset();
    } else if (!lines.empty() || !client->request_started_ms) {
      client->request_started_ms = now_ms;
    }
    for (const common::LineSplitter::Line& line : lines) {
      if (client->released) return;
      client->last_request_ms = now_ms;
      Answer(client, line);
    }
  }
}

void GpsdJsonService::Answer(Client* client, const common::LineSplitter::Line& line) {
  if (line.overlong) {
    Send(client, ErrorObject("Request too long: more than " +
                             std::to_string(kMaxRequestLength) +
                             " bytes without ';' or a line end; discarded"));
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
      case GpsdRequest::Kind::kDevice:
        // The relay changes no setting of its receiver: the answer is the
        // DEVICE as it is.
        sent = Send(client, request.device && *request.device != config_.device
                                ? NoSuchDevice(*request.device)
                                : DeviceObject(Device()));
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
    const bool enable = request.enable.value_or(true);
    // A device names what to watch; it means nothing when watching stops.
    if (enable && request.device && *request.device != config_.device) {
      return Send(client, NoSuchDevice(*request.device));
    }
    watch.enable = enable;
    if (request.json) watch.json = *request.json;
    if (request.nmea) watch.nmea = *request.nmea;
    if (request.raw) watch.raw = *request.raw;
    if (request.device) watch.device = *request.device;
    // Watching without naming a format means the JSON reports.
    if (watch.enable && !request.json && !request.nmea && !request.raw && !watch.nmea &&
        watch.raw == 0) {
      watch.json = true;
    }
    watch.other_members = request.other_members;
    if (watch.enable && !Send(client, DevicesObject(Device()))) return false;
  }
  if (!Send(client, WatchObject(watch))) return false;
  // A new JSON watcher has the sky at once, not at its next change.
  const std::optional<SkyReport>& sky = model_.LatestSky();
  if (request.has_argument && watch.enable && watch.json && sky && !config_.simulation) {
    return Send(client, SkyObject(*sky, config_.device));
  }
  return true;
}

void GpsdJsonService::ReadSentence(std::string_view sentence) {
  // Byte for byte, each with CR LF: the framer cut it after its CR.
  SendToWatchers(std::string(sentence) + "\n", Audience::kSentences);
  if (config_.simulation) return;
  for (const CycleReport& report : model_.ReadSentence(sentence)) {
    if (report.noise) SendToWatchers(NoiseObject(*report.noise, config_.device), Audience::kJson);
    SendPosition(report.position);
    if (report.sky) SendToWatchers(SkyObject(*report.sky, config_.device), Audience::kJson);
  }
}

void GpsdJsonService::SendPosition(const PositionReport& position) {
  SendToWatchers(PositionObject(position, config_.device), Audience::kJson);
}

void GpsdJsonService::SetReceiverOpen(bool open) {
  if (open == activated_ms_.has_value()) return;
  activated_ms_ = open ? std::optional<int64_t>(config_.utc_clock_ms()) : std::nullopt;
  SendToWatchers(DeviceObject(Device()));
}

void GpsdJsonService::onSimulationTimeout() {
  const int64_t now_ms = config_.utc_clock_ms();
  // Sentence watchers (a map program that reads only NMEA) get the position too.
  if (!config_.simulated_position) return;
  for (const std::string& sentence : SimulatedSentences(*config_.simulated_position, now_ms)) {
    SendToWatchers(sentence, Audience::kSentences);
  }
  simulated_ = SimulatedPosition(*config_.simulated_position, now_ms);
  SendPosition(*simulated_);
}

void GpsdJsonService::onHousekeeping() {
  const int64_t now_ms = Now_ms();
  std::vector<Client*> clients;
  for (const std::unique_ptr<Client>& client : clients_) clients.push_back(client.get());
  for (Client* client : clients) {
    if (client->request_started_ms &&
        now_ms - *client->request_started_ms >= config_.partial_request_timeout_ms) {
      Dismiss(client,
              "Request not finished within " +
                  std::to_string(config_.partial_request_timeout_ms / 1000) + " s; closing",
              QStringLiteral("request not finished"));
    }
  }
  // The longest silent first, until the spare places are free again.
  std::erase_if(clients, [&](const Client* client) {
    return client->released || client->watch.enable ||
           now_ms - client->last_request_ms < config_.idle_timeout_ms;
  });
  std::ranges::sort(clients, {}, &Client::last_request_ms);
  for (Client* client : clients) {
    if (ClientCount() <= kMaxClients - kSparePlaces) break;
    Dismiss(client,
            "No request for " + std::to_string(config_.idle_timeout_ms / 1000) +
                " s while the last places are taken; closing",
            QStringLiteral("silent while the places ran short"));
  }
}

void GpsdJsonService::Shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  listening_.Close();
  simulation_timer_.stop();
  housekeeping_timer_.stop();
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
