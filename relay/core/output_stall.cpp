#include "relay/core/output_stall.h"

namespace relay {

bool OutputStall::Stopped(int64_t unsent_bytes, int64_t now_ms) {
  if (stopped_) return true;
  if (unsent_bytes > limits_.max_unsent_bytes) return stopped_ = true;
  if (unsent_bytes == 0) {
    waiting_since_ms_.reset();
  } else if (!waiting_since_ms_ || unsent_bytes < last_unsent_) {
    // Output waits for the first time, or the client took some of it.
    waiting_since_ms_ = now_ms;
  }
  last_unsent_ = unsent_bytes;
  return stopped_ = waiting_since_ms_ && now_ms - *waiting_since_ms_ >= limits_.max_stall_ms;
}

}  // namespace relay
