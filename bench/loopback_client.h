#pragma once
// TCP clients of the benches on the loopback interface: connections made at
// once or begun without blocking, and complete lines received from them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "bench/bench_figures.h"
#include "common/core/status.h"

namespace bench {

// A TCP connection of a client to 127.0.0.1.
struct LoopbackConnection {
  int fd = -1;
  uint16_t local_port = 0;
  bool connected = false;  // false: still on its way (poll for POLLOUT, then SocketError)
};

// A client's TCP socket, SO_RCVBUF `receive_buffer` and TCP_MAXSEG
// `segment` set where > 0; `flags` as for socket(2)'s type.
inline common::StatusOr<int> ClientSocket(int flags, int receive_buffer, int segment) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return common::Status::IoError(std::string("socket: ") + std::strerror(errno));
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (segment > 0) ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  return fd;
}

// Connects `fd` to 127.0.0.1:`port`: the connection, established or, on a
// non-blocking socket, on its way; the error (and `fd` closed) when the
// connect failed at once.
inline common::StatusOr<LoopbackConnection> ConnectLoopback(int fd, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && errno != EINPROGRESS) {
    const int error = errno;
    ::close(fd);
    return common::Status::IoError(std::string("connect: ") + std::strerror(error));
  }
  sockaddr_in mine{};
  socklen_t size = sizeof mine;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size);
  return LoopbackConnection{fd, ntohs(mine.sin_port), result == 0};
}

// A TCP connection to 127.0.0.1:`port`, established and non-blocking from
// then on, with SO_RCVBUF set first when `receive_buffer` > 0.
inline common::StatusOr<LoopbackConnection> ConnectTo(uint16_t port, int receive_buffer = 0) {
  const common::StatusOr<int> fd = ClientSocket(0, receive_buffer, 0);
  if (!fd.ok()) return fd.status();
  common::StatusOr<LoopbackConnection> connection = ConnectLoopback(*fd, port);
  if (connection.ok()) ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
  return connection;
}

// A non-blocking TCP connection to 127.0.0.1:`port` begun (or, on the
// loopback interface, at times made at once); the socket options as for
// ClientSocket.
inline common::StatusOr<LoopbackConnection> StartConnect(uint16_t port, int receive_buffer = 0,
                                                         int segment = 0) {
  const common::StatusOr<int> fd = ClientSocket(SOCK_NONBLOCK, receive_buffer, segment);
  if (!fd.ok()) return fd.status();
  return ConnectLoopback(*fd, port);
}

// The pending error of a socket (SO_ERROR), 0 for none: for a connection
// StartConnect began, once poll says it is writable, 0 when it is made.
inline int SocketError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  return error;
}

// Receives what `fd` has, without waiting, and hands each complete line
// (cut at `line_end`, which is not passed on) to `on_line` with the time its
// bytes came; the rest of a line waits in `pending`. Returns the bytes
// received; sets `closed` once the peer has closed or the connection failed.
inline long ReceiveLines(int fd, std::string_view line_end, std::string& pending, bool& closed,
                         const std::function<void(std::string_view, Clock::time_point)>& on_line) {
  char buffer[16384];
  long received = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      closed = true;
      return received;
    }
    if (n < 0) return received;
    const Clock::time_point now = Clock::now();
    received += n;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find(line_end, start)) != std::string::npos;
         start = end + line_end.size()) {
      on_line(std::string_view(pending.data() + start, end - start), now);
    }
    pending.erase(0, start);
  }
}

// A TCP port of the loopback interface that nobody listens on just now
// (another program may take it before it is used).
inline uint16_t UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace bench
