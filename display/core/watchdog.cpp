#include "display/core/watchdog.h"

namespace display {

Watchdog::Actions Watchdog::Tick(bool socket_closed, uint32_t now_ms) {
  Actions actions;
  actions.connect = socket_closed && watchdog_ticks_ % kAttemptEveryTicks == 0;
  ++watchdog_ticks_;
  // Unsigned subtraction: a tick count that wrapped since the line still
  // gives the true distance.
  actions.timeout =
      counting_ && static_cast<uint32_t>(now_ms - silent_since_ms_) > kLineTimeoutMs;
  return actions;
}

}  // namespace display
