#pragma once
// The arithmetic of the viewer's watchdog, which ticks once a second: when to
// try the server again, and when to say that lines have stopped coming.
//
// A tick whose count (starting at 0) is a multiple of 10 asks for a new
// connection attempt if the socket is closed: the first tick, about one second
// after start, then at most once every 10 ticks. Once a connection has been
// made, every tick on which more than 10000 ms have passed since the last
// complete line, or since the connection when none has come on it yet, asks
// for "timeout", again and again until a line arrives; an open connection is
// never dropped for being silent, and the count goes on after the connection
// closes (a server that went away is silent too). A server dropped as no
// position server stops the count until the next connection.
//
// Times are a millisecond tick count in 32 bits that may wrap; differences
// are taken modulo 2^32, so the wrap is harmless as long as two lines are less
// than about 49 days apart. The tick count wraps too, which only shifts the
// rhythm of attempts once. Not thread-safe.

#include <cstdint>

namespace display {

class Watchdog {
 public:
  static constexpr uint32_t kAttemptEveryTicks = 10;
  static constexpr uint32_t kLineTimeoutMs = 10000;

  // What one tick asks the owner to do.
  struct Actions {
    bool connect = false;  // start a connection attempt
    bool timeout = false;  // show "timeout"
  };

  // `watchdog_ticks` is the count the first tick will have.
  explicit Watchdog(uint32_t watchdog_ticks = 0) : watchdog_ticks_(watchdog_ticks) {}

  // One tick at `now_ms`; `socket_closed` says whether the socket is closed.
  Actions Tick(bool socket_closed, uint32_t now_ms);

  // A connection was made at `now_ms`: silence is counted from now.
  void ConnectionOpened(uint32_t now_ms) { CountSilenceFrom(now_ms); }
  // A complete line was handled at `now_ms`.
  void LineHandled(uint32_t now_ms) { CountSilenceFrom(now_ms); }
  // The server was dropped for what it sent: no "timeout" until the next
  // connection.
  void ServerDropped() { counting_ = false; }

  uint32_t watchdog_ticks() const { return watchdog_ticks_; }

 private:
  void CountSilenceFrom(uint32_t now_ms) {
    silent_since_ms_ = now_ms;
    counting_ = true;
  }

  uint32_t watchdog_ticks_;
  uint32_t silent_since_ms_ = 0;
  bool counting_ = false;  // a time at tick count 0 counts too
};

}  // namespace display
