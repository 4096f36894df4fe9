#pragma once
// How the relay names a client in its messages and log.

#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

namespace relay {

// "127.0.0.1:50312" for a client that came over IPv4, also on a dual-stack
// socket where Qt shows it as "::ffff:127.0.0.1".
inline QString PeerText(const QTcpSocket& socket) {
  QHostAddress address = socket.peerAddress();
  bool is_ipv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&is_ipv4);
  if (is_ipv4) address = QHostAddress(ipv4);
  return address.toString() + ":" + QString::number(socket.peerPort());
}

}  // namespace relay
