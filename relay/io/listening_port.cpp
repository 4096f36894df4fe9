#include "relay/io/listening_port.h"

namespace relay {
namespace {

bool IsMissingFamily(QAbstractSocket::SocketError error) {
  return error == QAbstractSocket::UnsupportedSocketOperationError ||
         error == QAbstractSocket::SocketAddressNotAvailableError;
}

}  // namespace

std::optional<ListeningPort::Failure> ListeningPort::Listen(
    const std::vector<QHostAddress>& addresses, quint16 port, bool skip_missing_family) {
  std::optional<Failure> failure = ListenOnce(addresses, port, skip_missing_family);
  // A free port of one family may be taken in the other: let the system
  // choose again.
  for (int attempt = 1; failure && port == 0 && attempt < 5; ++attempt) {
    failure = ListenOnce(addresses, 0, skip_missing_family);
  }
  return failure;
}

std::optional<ListeningPort::Failure> ListeningPort::ListenOnce(
    const std::vector<QHostAddress>& addresses, quint16 port, bool skip_missing_family) {
  servers_.clear();
  skipped_.clear();
  for (const QHostAddress& address : addresses) {
    auto server = std::make_unique<QTcpServer>(this);
    if (!server->listen(address, port)) {
      Failure failure{address, port, server->serverError(), server->errorString().toStdString()};
      if (!skip_missing_family || !IsMissingFamily(failure.error)) {
        servers_.clear();
        return failure;
      }
      skipped_.push_back(std::move(failure));
      continue;
    }
    // The others share the port the system chose for the first.
    port = server->serverPort();
    connect(server.get(), &QTcpServer::newConnection, this, &ListeningPort::newConnection);
    servers_.push_back(std::move(server));
  }
  if (servers_.empty()) {
    if (!skipped_.empty()) return skipped_.front();
    return Failure{QHostAddress(), port, QAbstractSocket::UnknownSocketError, "no address"};
  }
  return std::nullopt;
}

void ListeningPort::Close() {
  for (const std::unique_ptr<QTcpServer>& server : servers_) server->close();
}

std::vector<QString> ListeningPort::Addresses() const {
  std::vector<QString> addresses;
  for (const std::unique_ptr<QTcpServer>& server : servers_) {
    const QHostAddress address = server->serverAddress();
    addresses.push_back(address == QHostAddress::Any ? QStringLiteral("any") : address.toString());
  }
  return addresses;
}

QTcpSocket* ListeningPort::NextPendingConnection() {
  for (const std::unique_ptr<QTcpServer>& server : servers_) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
      // Not the server's: a socket outlives a server closed before it.
      socket->setParent(this);
      if (!socket->peerAddress().isNull()) return socket;
      // Gone before it was taken: the socket knows no peer to name or serve.
      socket->deleteLater();
    }
  }
  return nullptr;
}

}  // namespace relay
