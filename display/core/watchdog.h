#pragma once
// The arithmetic of the viewer's watchdog, which ticks once a second: when to
// try the relay again, and when to say that lines have stopped coming.
//
// A tick whose count (starting at 0) is a multiple of 10 asks for a new
// connection attempt if the socket is closed: the first tick, about one second
// after start, then at most once every 10 ticks. After the first complete
// line, every tick on which more than 10000 ms have passed since the last one
// asks for "timeout", again and again until a line arrives; an open connection
// is never dropped for being silent.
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
  static constexpr uint32_t kLineTimeout_ms = 10000;

  // What one tick asks the owner to do.
  struct Actions {
    bool connect = false;  // start a connection attempt
    bool timeout = false;  // show "timeout"
  };

  // `watchdog_ticks` is the count the first tick will have.
  explicit Watchdog(uint32_t watchdog_ticks = 0) : watchdog_ticks_(watchdog_ticks) {}

  // One tick at `now_ms`; `socket_closed` says whether the socket is closed.
  Actions Tick(bool socket_closed, uint32_t now_ms);

  // A complete line was handled at `now_ms`.
  void LineHandled(uint32_t now_ms) {
    last_line_tick_ = now_ms;
    had_line_ = true;
  }

  uint32_t WatchdogTicks() const { return watchdog_ticks_; }

 private:
  uint32_t watchdog_ticks_;
  uint32_t last_line_tick_ = 0;
  bool had_line_ = false;  // a line at tick count 0 counts too
};

}  // namespace display
