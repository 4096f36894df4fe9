#pragma once
// How many bytes of output still wait for a TCP client: what the socket
// object has queued, plus what the kernel holds for the connection and the
// peer has not acknowledged (SIOCOUTQ). The kernel grows a connection's send
// buffer to megabytes, so the socket's own queue alone says little about a
// client that stopped reading.

#include <QTcpSocket>
#include <cstdint>

namespace relay {

// The kernel's part counts as 0 where it cannot be read (no descriptor).
int64_t UnsentBytes(const QTcpSocket& socket);

}  // namespace relay
