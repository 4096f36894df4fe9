#pragma once
// A TCP client of a loopback port on a plain blocking socket, for tests and
// fuzz targets that drive the relay's services from the same thread as
// their event loop: it connects and sends at once (the kernel's backlog
// takes it in), whatever the event loop is doing, and goes in every way a
// real client can: a close (FIN), a reset (SO_LINGER 0, which discards what
// the relay had not read yet and makes its next write fail), or a
// half-close. No Qt, so that a fuzz target without Qt Test can use it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace relay::testing {

class RawClient {
 public:
  // Connects to 127.0.0.1 `port`, from `source` (host byte order, in
  // 127.0.0.0/8) when it is not 0. A connect that a signal interrupts is
  // waited for.
  explicit RawClient(uint16_t port, uint32_t source = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) return;
    if (source != 0) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(source);
      const int yes = 1;
      ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    error_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    if (error_ == EINTR) {
      pollfd done{fd_, POLLOUT, 0};
      while (::poll(&done, 1, 5000) < 0 && errno == EINTR) {
      }
      socklen_t length = sizeof error_;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error_, &length);
    }
    connected_ = error_ == 0;
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // The connect's errno, 0 when it connected.
  int error() const { return error_; }
  bool open() const { return fd_ >= 0; }

  // Whether `bytes` went out whole, without waiting.
  bool Send(std::string_view bytes) {
    return open() && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                         static_cast<ssize_t>(bytes.size());
  }
  // Appends what has arrived to received(), without waiting.
  void Read() {
    char piece[4096];
    while (open()) {
      const ssize_t got = ::recv(fd_, piece, sizeof piece, MSG_DONTWAIT);
      if (got <= 0) return;
      received_.append(piece, static_cast<size_t>(got));
    }
  }
  void StopSending() {
    if (open()) ::shutdown(fd_, SHUT_WR);
  }
  void Reset() {
    if (!open()) return;
    const linger now{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& received() const { return received_; }

 private:
  int fd_;
  int error_ = 0;
  bool connected_ = false;
  std::string received_;
};

}  // namespace relay::testing
