#pragma once
// TCP clients of the relay's ports on the loopback interface, for tests that
// run the Qt event loop: LineClient collects what it gets and splits it into
// CR LF lines; StalledClient never reads. WaitFor runs the event loop until a
// condition holds, with a bound that guards against a hang and is no speed
// requirement.

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace relay::testing {

// Whether `done` held within `limit_ms` of running the event loop.
inline bool WaitFor(const std::function<bool()>& done, int limit_ms = 10000) {
  for (int waited = 0; waited < limit_ms && !done(); waited += 5) QTest::qWait(5);
  return done();
}

// A client that connects to `port` at once and collects every byte it gets
// while the event loop runs.
class LineClient {
 public:
  explicit LineClient(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket_, &QTcpSocket::readyRead,
                     [this] { received_ += socket_.readAll().toStdString(); });
  }
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  // Lines complete so far, without their CR LF; a line end of LF or CR
  // alone does not end a line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = received_.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(received_.substr(start, end - start));
    }
    return lines;
  }
  bool WaitForLines(size_t count) { return WaitFor([&] { return Lines().size() >= count; }); }
  // Whether the other side closed the connection (or it never opened).
  bool WaitForClose() {
    return WaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
  }
  void Send(const std::string& text) { socket_.write(text.data(), static_cast<qint64>(text.size())); }
  // Every byte so far, line ends and all.
  const std::string& received() const { return received_; }
  QTcpSocket& socket() { return socket_; }

 private:
  QTcpSocket socket_;
  std::string received_;
};

// A client of `port` with a small receive window that never reads: what it
// is sent soon fills the kernel's buffers and then waits in the relay. The
// connection closes with the object.
class StalledClient {
 public:
  explicit StalledClient(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int small = 2048;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~StalledClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  StalledClient(const StalledClient&) = delete;
  StalledClient& operator=(const StalledClient&) = delete;

  // Whether the small window was set and the connection made.
  bool connected() const { return connected_; }
  // Whether `text` went out in one write.
  bool Send(const std::string& text) {
    return ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

 private:
  int fd_;
  bool connected_ = false;
};

}  // namespace relay::testing
