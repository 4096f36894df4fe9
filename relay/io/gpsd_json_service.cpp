/*
 * Answers gpsd-style JSON requests over TCP and streams receiver reports to the clients that asked
 * to watch. Requests run from ReadRequests through Answer, and for WATCH on to Watch, which sets
 * the client's policy; SendToWatchers picks the receivers of each report by that policy. Reports
 * come from ReadSentence, or from a timer in simulation. Each send may release its client, so
 * callers stop at a false result or work on a copied list. Listen starts the timers, and Shutdown
 * ends the service for good.
 */
#include "relay/io/gpsd_json_service.h"

#include <algorithm>
#include <chrono>

#include "relay/core/simulated_sentences.h"
#include "relay/io/peer_text.h"

namespace relay {
namespace {

// The ERROR for a device the relay does not have.
std::string NoSuchDevice(const std::string& path) {
  return ErrorObject("No such device as " + path);
}

// Wall-clock time for the reports, used when the configuration brings no clock of its own. The
// timeouts are measured with NowMs() instead.
int64_t SystemUtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

GpsdJsonService::GpsdJsonService(Config config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      clients_(this,
               {kMaxClients, {config_.max_unsent_bytes, config_.max_stall_ms},
                // Into the kernel at once rather than at the event loop's
                // next turn: a report reaches every watcher while the
                // sentence that made it is new.
                /*flush_each_send=*/true},
               [this](const ClientConnection& client, const QString& reason) {
                 // The set calls this after the place is free, so the count no longer includes the
                 // client that left.
                 emit clientDisconnected(client.peer, ClientCount(), reason);
               }) {
  if (!config_.utc_clock_ms) config_.utc_clock_ms = SystemUtcMs;
  simulation_timer_.setInterval(config_.simulation_interval_ms);
  connect(&simulation_timer_, &QTimer::timeout, this, &GpsdJsonService::onSimulationTimeout);
  housekeeping_timer_.setInterval(config_.housekeeping_interval_ms);
  connect(&housekeeping_timer_, &QTimer::timeout, this, &GpsdJsonService::onHousekeeping);
  connect(&listening_, &ListeningPort::newConnection, this,
          &GpsdJsonService::AcceptPendingClients);
}

GpsdJsonService::~GpsdJsonService() = default;

namespace {

// The errors of an address whose family the machine does not have.
std::string ListenError(const ListeningPort::Failure& failure) {
  return "Cannot listen for JSON clients on " + ListeningPort::PlaceOf(failure) + ": " +
         failure.reason;
}

}  // namespace

std::optional<ListeningPort::Failure> GpsdJsonService::Listen() {
  // On failure neither timer has been started.
  if (auto failure =
          listening_.Listen(config_.addresses, config_.port, config_.skip_missing_family)) {
    return failure;
  }
  listen_notes_.clear();
  // A skipped address does not fail the call; it only leaves a note for the owner to show.
  for (const ListeningPort::Failure& skipped : listening_.skipped()) {
    listen_notes_.push_back(ListenError(skipped) + "; skipped, the machine lacks that family");
  }
  if (config_.simulation) simulation_timer_.start();
  housekeeping_timer_.start();
  return std::nullopt;
}

DeviceDescription GpsdJsonService::Device() const {
  return {config_.device, config_.bps, activated_ms_};
}

void GpsdJsonService::AcceptPendingClients() {
  // One signal can stand for several waiting connections, so the loop runs until none is left.
  while (QTcpSocket* socket = listening_.NextPendingConnection()) {
    const QString peer = PeerText(*socket);
    // Qt reads no more than this ahead of ReadRequests.
    socket->setReadBufferSize(kReadPiece);
    if (shutting_down_ || clients_.Full()) {
      Refuse(socket, peer);
      continue;
    }
    Client* client = clients_.Add<Client>(socket, peer);
    // Silence is counted from the accepting, so a client that never asks anything can be found
    // idle too.
    client->last_request_ms = NowMs();
    connect(socket, &QTcpSocket::readyRead, this, [this, client] { ReadRequests(client); });
    emit clientAccepted(peer, ClientCount());
    // Greeted last: this send can already release the client, and its clientDisconnected must not
    // come before clientAccepted.
    Send(client, VersionObject(config_.release));
  }
}

void GpsdJsonService::Refuse(QTcpSocket* socket, const QString& peer) {
  ClientSet::Refuse(socket, ErrorObject("Too many clients: at most " +
                                        std::to_string(kMaxClients) + " at a time"));
  emit clientRefused(peer);
}

// When the send fails the client has already been released with a reason of its own. Otherwise its
// place is free at once, while the connection stays until the error text is written or the close
// timeout cuts it.
void GpsdJsonService::Dismiss(Client* client, const std::string& error, const QString& reason) {
  if (Send(client, ErrorObject(error))) clients_.Release(client, reason, true);
}

// A client must have watching enabled whatever the audience. Reports and sentences also need the
// matching format; any other audience reaches all enabled watchers.
void GpsdJsonService::SendToWatchers(const std::string& bytes, Audience audience) {
  // Send may drop a client, so walk a copy of the list.
  std::vector<Client*> watchers;
  for (Client* client : clients_.Clients<Client>()) {
    const WatchPolicy& watch = client->watch;
    const bool wanted = audience == Audience::kJson        ? watch.json
                        : audience == Audience::kSentences ? watch.WantsSentences()
                                                           : true;
    if (watch.enable && wanted) watchers.push_back(client);
  }
  // A client released during this loop can still be in the list. Its object lives until the event
  // loop's next turn, and Send just returns false for it.
  for (Client* client : watchers) Send(client, bytes);
}

void GpsdJsonService::ReadRequests(Client* client) {
  char piece[kReadPiece];
  // Reads until the socket has nothing more to give. The condition is tested again after each
  // piece because an answer may have released the client.
  while (!client->released) {
    const qint64 got = client->socket->read(piece, sizeof piece);
    if (got <= 0) return;
    const int64_t now_ms = NowMs();
    const std::vector<common::LineSplitter::Line> lines =
        client->lines.Append(std::string_view(piece, static_cast<size_t>(got)));
    // A request's time runs from its first byte.
    if (!client->lines.InsideLine()) {
      // No request is open, so the housekeeping has nothing to time.
      client->request_started_ms.reset();
    } else if (!lines.empty() || !client->request_started_ms) {
      // Set when a new request begins, not when one merely grows. "?POLL;?WA" completes one and
      // starts the clock for the next; a following "TC" completes nothing and leaves the clock
      // alone, so bytes that trickle in win no extra time.
      client->request_started_ms = now_ms;
    }
    for (const common::LineSplitter::Line& line : lines) {
      // The answer to an earlier line of this piece may have released the client.
      if (client->released) return;
      // Each line counts as a sign of life, even one that is answered with an error.
      client->last_request_ms = now_ms;
      Answer(client, line);
    }
  }
}

void GpsdJsonService::Answer(Client* client, const common::LineSplitter::Line& line) {
  // An overlong line gets one error and is not parsed. The connection stays open for the requests
  // after it.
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
        // In simulation ReadSentence never feeds model_, so the position is the one of the last
        // simulation tick, and there is no sky.
        sent = Send(client, PollObject(config_.utc_clock_ms(), activated_ms_.has_value(),
                                       config_.simulation ? simulated_ : model_.latest_position(),
                                       config_.simulation ? std::nullopt : model_.latest_sky(),
                                       config_.device));
        break;
      case GpsdRequest::Kind::kWatch:
        sent = Watch(client, request);
        break;
      case GpsdRequest::Kind::kError:
        // A request that cannot be understood does not stop the loop; the requests after it on the
        // line are still answered.
        sent = Send(client, ErrorObject(request.error));
        break;
    }
    if (!sent) return;
  }
}

// Merges the request into the client's policy: members it names replace the old values, the others
// stay. A client watching JSON that then sends only "nmea":true gets both. Without an argument the
// policy is reported unchanged. Returns false once the client is gone, which ends the rest of its
// line.
bool GpsdJsonService::Watch(Client* client, const GpsdRequest& request) {
  WatchPolicy& watch = client->watch;
  if (request.has_argument) {
    const bool enable = request.enable.value_or(true);
    // A device names what to watch; it means nothing when watching stops.
    if (enable && request.device && *request.device != config_.device) {
      // Returns before any member is changed, so after a wrong device the earlier policy stays in
      // force.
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
      // Not reached by a client that asked for NMEA or raw earlier: when it enables watching again
      // without naming a format, it keeps what it had. An explicit "json":false is respected as
      // well.
      watch.json = true;
    }
    // Replaced as a whole, unlike the members above, so nothing carries over from an earlier
    // request.
    watch.other_members = request.other_members;
    if (watch.enable && !Send(client, DevicesObject(Device()))) return false;
  }
  if (!Send(client, WatchObject(watch))) return false;
  // A new JSON watcher has the sky at once, not at its next change.
  const std::optional<SkyReport>& sky = model_.latest_sky();
  if (request.has_argument && watch.enable && watch.json && sky && !config_.simulation) {
    return Send(client, SkyObject(*sky, config_.device));
  }
  return true;
}

void GpsdJsonService::ReadSentence(std::string_view sentence) {
  // Byte for byte, each with CR LF: the framer cut it after its CR.
  SendToWatchers(std::string(sentence) + "\n", Audience::kSentences);
  // In simulation the receiver's sentences still reach the sentence watchers, but they are not
  // decoded, so real and simulated positions never mix in the JSON reports.
  if (config_.simulation) return;
  // A sentence may yield no report or several. Within each one the order is noise, position, sky,
  // with noise and sky sent only when present.
  for (const CycleReport& report : model_.ReadSentence(sentence)) {
    if (report.noise) SendToWatchers(NoiseObject(*report.noise, config_.device), Audience::kJson);
    SendPosition(report.position);
    if (report.sky) SendToWatchers(SkyObject(*report.sky, config_.device), Audience::kJson);
  }
}

void GpsdJsonService::SendPosition(const PositionReport& position) {
  SendToWatchers(PositionObject(position, config_.device), Audience::kJson);
}

// activated_ms_ is both the activation time and the open flag. A repeated call with the same state
// returns early, which keeps the first time and spares the watchers a second DEVICE.
void GpsdJsonService::SetReceiverOpen(bool open) {
  if (open == activated_ms_.has_value()) return;
  activated_ms_ = open ? std::optional<int64_t>(config_.utc_clock_ms()) : std::nullopt;
  SendToWatchers(DeviceObject(Device()));
}

void GpsdJsonService::onSimulationTimeout() {
  // Read once, so that the sentences and the JSON position of a tick carry the same time.
  const int64_t now_ms = config_.utc_clock_ms();
  // Sentence watchers (a map program that reads only NMEA) get the position too.
  if (!config_.simulated_position) return;
  for (const std::string& sentence : SimulatedSentences(*config_.simulated_position, now_ms)) {
    SendToWatchers(sentence, Audience::kSentences);
  }
  // Kept for the POLL requests that arrive before the next tick.
  simulated_ = SimulatedPosition(*config_.simulated_position, now_ms);
  SendPosition(*simulated_);
}

void GpsdJsonService::onHousekeeping() {
  const int64_t now_ms = NowMs();
  // A copy, since Dismiss frees places while the loops run. Released clients stay readable until
  // the event loop's next turn, so the pointers hold for this whole call.
  std::vector<Client*> clients = clients_.Clients<Client>();
  for (Client* client : clients) {
    // Applies to watchers too: an unfinished request is closed however many places are free.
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
    // Watchers are spared, as a client that only listens has no reason to send requests.
    return client->released || client->watch.enable ||
           now_ms - client->last_request_ms < config_.idle_timeout_ms;
  });
  std::ranges::sort(clients, {}, &Client::last_request_ms);
  for (Client* client : clients) {
    // Checked before each dismissal, which frees its place at once. With all places taken and
    // enough silent clients, kSparePlaces of them go and the others stay, however long they have
    // been silent.
    if (ClientCount() <= kMaxClients - kSparePlaces) break;
    Dismiss(client,
            "No request for " + std::to_string(config_.idle_timeout_ms / 1000) +
                " s while the last places are taken; closing",
            QStringLiteral("silent while the places ran short"));
  }
}

// The port is closed and the timers stopped before the clients are, so no client joins and no
// timed report or dismissal falls into the closing. The flag is never reset, and a second call
// does nothing.
void GpsdJsonService::Shutdown() {
  if (shutting_down_) return;
  shutting_down_ = true;
  listening_.Close();
  simulation_timer_.stop();
  housekeeping_timer_.stop();
  clients_.CloseAll({}, [this] { FinishShutdown(); });
}

// finished_ keeps the signal to a single emission. CutAll comes first, so no client is placed any
// more when finished() is emitted.
void GpsdJsonService::FinishShutdown() {
  if (finished_) return;
  finished_ = true;
  clients_.CutAll();
  emit finished();
}

}  // namespace relay
