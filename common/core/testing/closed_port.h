#pragma once
// For tests: a TCP port on 127.0.0.1 that refuses connections for as long
// as the object lives. A socket is bound to a port the kernel picks and
// kept bound without listening, so a connection is refused, and no other
// program (a test running beside) can listen there meanwhile. A port that
// was bound and let go could be anyone's a moment later.
//
//   ClosedPort closed;
//   ASSERT_NE(closed.port(), 0) << closed.error();

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace common::testing {

class ClosedPort {
 public:
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      error_ = std::string("cannot bind a port: ") + std::strerror(errno);
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  // 0 when no port could be bound.
  uint16_t port() const { return port_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace common::testing
