#pragma once
// The GPS receiver the relay benches play: NMEA sentences, GGA + RMC pairs
// that carry a time of day of their own (hhmmss.sss), and the
// pseudo-terminal they are written to.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/core/status.h"

namespace bench {

// The time of day of the benches' first measured pair: 10:00:00.000 UTC.
constexpr long kFirstPairMs = 10L * 3600 * 1000;

// "$body*hh\r\n", hh the XOR of the body's bytes.
inline std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// hhmmss.sss of a millisecond of the day.
inline std::string UtcField(long ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%02ld%02ld%02ld.%03ld", ms / 3600000 % 24, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The millisecond of the day of "hhmmss.sss"; -1 for anything else.
inline long UtcFieldMs(std::string_view text) {
  if (text.size() != 10 || text[6] != '.') return -1;
  long digits[9];
  for (size_t i = 0, d = 0; i < text.size(); ++i) {
    if (i == 6) continue;
    if (text[i] < '0' || text[i] > '9') return -1;
    digits[d++] = text[i] - '0';
  }
  const long hours = digits[0] * 10 + digits[1];
  const long minutes = digits[2] * 10 + digits[3];
  const long seconds = digits[4] * 10 + digits[5];
  const long ms = digits[6] * 100 + digits[7] * 10 + digits[8];
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

// One receiver cycle: a fix with eight satellites at 22.4 knots.
inline std::string Pair(const std::string& utc) {
  return Sentence("GPGGA," + utc + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
         Sentence("GPRMC," + utc + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
}

// A pseudo-terminal: the bench writes the master, the relay opens the slave
// by its path. The bench keeps a slave descriptor of its own, in raw mode,
// so that the line stays up whatever the relay does with its own.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;

  Pty() = default;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  common::Status Open() {
    char path[256] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) {
      return common::Status::IoError(std::string("openpty: ") + std::strerror(errno));
    }
    name = path;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return common::Status::Ok();
  }
  // Reads and drops what the relay wrote to the receiver (its init command).
  void Drain() const {
    char scrap[256];
    while (::read(master, scrap, sizeof scrap) > 0) {
    }
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

}  // namespace bench
