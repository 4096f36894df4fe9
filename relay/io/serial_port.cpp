#include "relay/io/serial_port.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace relay {
namespace {

bool SpeedConstant(int bits_per_second, speed_t* speed) {
  switch (bits_per_second) {
    case 1200: *speed = B1200; return true;
    case 2400: *speed = B2400; return true;
    case 4800: *speed = B4800; return true;
    case 9600: *speed = B9600; return true;
  }
  return false;
}

// Errors after which the descriptor is of no further use.
bool MeansDeviceGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

common::Status SerialPort::Open(const std::string& path) {
  if (IsOpen()) return common::Status::Ok();
  // O_NONBLOCK: neither the open (which could wait for a carrier) nor any
  // later read or write may block the GUI thread.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return common::Status::IoError(std::strerror(errno));
  std::string refusal;
  if (!::isatty(fd)) {
    refusal = "not a terminal device";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    refusal = errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno);
  }
  if (!refusal.empty()) {
    ::close(fd);
    return common::Status::IoError(refusal);
  }
  fd_ = fd;
  return common::Status::Ok();
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  ::close(fd_);  // also releases the lock
  fd_ = -1;
}

common::Status SerialPort::ApplyLineSettings(int bits_per_second, bool dtr_on) {
  if (!IsOpen()) return common::Status::IoError("the port is not open");
  speed_t speed;
  if (!SpeedConstant(bits_per_second, &speed)) {
    return common::Status::IoError("no line speed of " + std::to_string(bits_per_second) +
                                   " bits per second");
  }
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return common::Status::IoError(std::strerror(errno));
  // Binary input: no parity check, no stripping, no CR/LF translation, no
  // XON/XOFF. CLOCAL: the modem lines do not gate the line or hang it up.
  tio.c_iflag = IGNBRK;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag = CS8 | CREAD | CLOCAL;  // 8N1, no CRTSCTS
  for (cc_t& c : tio.c_cc) c = 0;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  tio.c_cc[VMIN] = 0;  // a read returns at once with what is queued
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    return common::Status::IoError(std::strerror(errno));
  }

  // Modem lines: pseudo-terminals and many USB adapters answer ENOTTY or
  // EINVAL; the line works without them, so the result does not count.
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  (void)::ioctl(fd_, dtr_on ? TIOCMBIS : TIOCMBIC, &dtr);
  (void)::ioctl(fd_, TIOCMBIC, &rts);

  // The driver's queue sizes are fixed on this platform; ReadBufferSize bounds
  // what one poll reads instead.
  if (::tcflush(fd_, TCIOFLUSH) != 0) return common::Status::IoError(std::strerror(errno));
  return common::Status::Ok();
}

long SerialPort::ClearErrorsAndCountQueued() {
  if (!IsOpen()) return -1;
  // termios reports line errors in-band only when asked to (PARMRK, INPCK,
  // both off), so there is nothing to clear. A hung-up terminal answers
  // POLLHUP/POLLERR, and its ioctls fail with EIO.
  pollfd p{fd_, POLLIN, 0};
  int queued = 0;
  if (::ioctl(fd_, FIONREAD, &queued) != 0) return MeansDeviceGone(errno) ? -1 : 0;
  if (queued > 0) return queued;
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
  return 0;
}

long SerialPort::ReadQueued(char* buffer, size_t capacity) {
  if (!IsOpen()) return -1;
  const ssize_t got = ::read(fd_, buffer, capacity);
  if (got >= 0) return static_cast<long>(got);
  return MeansDeviceGone(errno) ? -1 : 0;  // EAGAIN, EINTR: try next tick
}

long SerialPort::WriteSome(const char* bytes, size_t size) {
  if (!IsOpen()) return -1;
  const ssize_t written = ::write(fd_, bytes, size);
  if (written > 0) return static_cast<long>(written);
  if (written < 0 && errno != EAGAIN && errno != EINTR) return -1;
  // The output queue is full: give it a millisecond to drain.
  pollfd p{fd_, POLLOUT, 0};
  (void)::poll(&p, 1, 1);
  return 0;
}

}  // namespace relay
