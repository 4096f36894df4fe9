#pragma once
// ListeningPort: one TCP port listened on at several addresses, a
// QTcpServer for each (127.0.0.1 and ::1, say, or every address a host
// name resolves to), as both of the relay's services listen.
//
// Listen() binds every address to the same port; with port 0 the system
// picks one for the first address and the others take the same, and should
// that number be taken in another family, the system is asked again (a few
// times). An address of a family the machine lacks (no IPv6) is skipped,
// when skip_missing_family allows it and another address listens; each skip
// is kept as a note. Any other failure closes what listens already and
// tells which address failed and why.
//
// newConnection() says that connections wait; NextPendingConnection() hands
// them over, from any address, except those whose peer had gone before
// they were taken (their socket knows no peer address), which it drops. The caller deletes a socket it is done
// with; those left are deleted with the ListeningPort, and none goes with
// Close().
//
// Lives on one thread, whose event loop serves its sockets.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace relay {

class ListeningPort : public QObject {
  Q_OBJECT

 public:
  // Why an address does not listen.
  struct Failure {
    QHostAddress address;
    quint16 port = 0;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    std::string reason;  // the socket layer's, e.g. "The bound address is already in use"
  };

  explicit ListeningPort(QObject* parent = nullptr) : QObject(parent) {}

  // Where `failure` happened: "127.0.0.1 port 2948".
  static std::string PlaceOf(const Failure& failure) {
    return failure.address.toString().toStdString() + " port " + std::to_string(failure.port);
  }

  // Listens on every address of `addresses` at `port`; nullopt when at
  // least one listens and no failure other than a skipped family came.
  std::optional<Failure> Listen(const std::vector<QHostAddress>& addresses, quint16 port,
                                bool skip_missing_family);
  // Stops listening; Port() and Addresses() still tell where it did.
  void Close();

  quint16 Port() const { return servers_.empty() ? 0 : servers_.front()->serverPort(); }
  // Where it listens: "127.0.0.1", "::1", or "any" for every address.
  std::vector<QString> Addresses() const;
  // The addresses skipped for a family the machine lacks.
  const std::vector<Failure>& skipped() const { return skipped_; }

  // The next connection waiting on any address, nullptr when none.
  QTcpSocket* NextPendingConnection();

 signals:
  void newConnection();

 private:
  std::optional<Failure> ListenOnce(const std::vector<QHostAddress>& addresses, quint16 port,
                                    bool skip_missing_family);

  std::vector<std::unique_ptr<QTcpServer>> servers_;
  std::vector<Failure> skipped_;
};

}  // namespace relay
