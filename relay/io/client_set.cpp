#include "relay/io/client_set.h"

#include <algorithm>

#include "relay/io/unsent_bytes.h"

namespace relay {
namespace {

// Closes `socket` once its output is written, or cuts it kCloseTimeoutMs
// later if the peer does not read it; the socket then deletes itself.
void LetGo(QTcpSocket* socket) {
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(ClientSet::kCloseTimeoutMs, socket, [socket] { socket->abort(); });
  socket->disconnectFromHost();
}

}  // namespace

ClientSet::ClientSet(QObject* owner, Config config, ReleaseHandler on_release)
    : owner_(owner),
      config_(config),
      on_release_(std::move(on_release)),
      slots_(static_cast<size_t>(config.capacity)) {
  close_timer_.setSingleShot(true);
  close_timer_.setInterval(kCloseTimeoutMs);
  QObject::connect(&close_timer_, &QTimer::timeout, owner_, [this] {
    std::function<void()> closed = std::move(closed_);
    CutAll();
    if (closed) closed();
  });
  clock_.start();
}

ClientSet::~ClientSet() {
  for (const std::unique_ptr<ClientConnection>& client : slots_) {
    if (client == nullptr) continue;
    client->socket->disconnect(owner_);
    client->socket->abort();
    delete client->socket;
  }
}

int ClientSet::Count() const {
  return static_cast<int>(std::ranges::count_if(
      slots_, [](const std::unique_ptr<ClientConnection>& client) { return client != nullptr; }));
}

void ClientSet::Place(std::unique_ptr<ClientConnection> client, QTcpSocket* socket,
                      const QString& peer) {
  const auto free_slot = std::ranges::find_if(
      slots_, [](const std::unique_ptr<ClientConnection>& slot) { return slot == nullptr; });
  ClientConnection* placed = client.get();
  placed->socket = socket;
  placed->peer = peer;
  placed->slot = static_cast<int>(free_slot - slots_.begin());
  placed->stall = OutputStall(config_.limits);
  *free_slot = std::move(client);
  QObject::connect(socket, &QTcpSocket::disconnected, owner_,
                   [this, placed] { Release(placed, QStringLiteral("closed")); });
  QObject::connect(socket, &QTcpSocket::errorOccurred, owner_, [this, placed] {
    if (!placed->released && placed->socket->state() == QAbstractSocket::UnconnectedState) {
      Release(placed, placed->socket->errorString());
    }
  });
}

void ClientSet::Refuse(QTcpSocket* socket, std::string_view bytes) {
  socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
  LetGo(socket);
}

bool ClientSet::Send(ClientConnection* client, std::string_view bytes) {
  if (client->released) return false;
  QTcpSocket* socket = client->socket;
  const auto size = static_cast<int64_t>(bytes.size());
  // Measured before this piece: a reader has taken what it was sent.
  const int64_t unsent_before = UnsentBytes(*socket);
  if (client->stall.Stopped(unsent_before, NowMs())) {
    Release(client, QStringLiteral("stopped reading"));
    return false;
  }
  socket->write(bytes.data(), size);
  if (config_.flush_each_send) {
    // The flush can find the connection closed and release the client.
    socket->flush();
    if (client->released) return false;
  }
  // A piece left queued, or taken whole by the kernel, grew what waits by
  // its size: the kernel need not be asked again.
  const int64_t unsent = !config_.flush_each_send || socket->bytesToWrite() == 0
                             ? unsent_before + size
                             : UnsentBytes(*socket);
  if (unsent <= config_.limits.max_unsent_bytes) return true;
  Release(client, QStringLiteral("stopped reading"));
  return false;
}

void ClientSet::Release(ClientConnection* client, const QString& reason, bool let_output_out) {
  if (client->released) return;
  client->released = true;
  QTcpSocket* socket = client->socket;
  socket->disconnect(owner_);
  // Deleted at the next turn, when no call for this client runs any more.
  if (released_.empty()) {
    QMetaObject::invokeMethod(owner_, [this] { released_.clear(); }, Qt::QueuedConnection);
  }
  released_.push_back(std::move(slots_[static_cast<size_t>(client->slot)]));
  if (let_output_out) {
    LetGo(socket);
  } else {
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    socket->deleteLater();
  }
  if (!closing_) on_release_(*client, reason);
  NoteClosedWhenEmpty();
}

void ClientSet::CloseAll(std::string_view last_bytes, std::function<void()> closed) {
  closing_ = true;
  closed_ = std::move(closed);
  close_timer_.start();
  for (ClientConnection* client : Clients()) {
    QTcpSocket* socket = client->socket;
    if (!last_bytes.empty()) {
      socket->write(last_bytes.data(), static_cast<qint64>(last_bytes.size()));
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
      Release(client, QString());
      continue;
    }
    // Qt closes the connection once the queued output is written; the
    // socket's disconnected signal releases the client then.
    socket->disconnectFromHost();
  }
  NoteClosedWhenEmpty();
}

void ClientSet::CutAll() {
  closing_ = true;
  closed_ = nullptr;
  close_timer_.stop();
  for (ClientConnection* client : Clients()) Release(client, QString());
}

void ClientSet::NoteClosedWhenEmpty() {
  if (!closing_ || !closed_ || Count() != 0) return;
  close_timer_.stop();
  QMetaObject::invokeMethod(owner_, std::move(closed_), Qt::QueuedConnection);
  closed_ = nullptr;
}

}  // namespace relay
