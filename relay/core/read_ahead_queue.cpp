/*
 * Serves reads from the front of one string, erasing what it copies out, so a device that is gone
 * shows as -1 only after the last byte.
 */
#include "relay/core/read_ahead_queue.h"

#include <algorithm>

namespace relay {

long ReadAheadQueue::ClearErrorsAndCountQueued() {
  if (bytes_.empty()) return device_gone_ ? -1 : 0;
  return static_cast<long>(bytes_.size());
}

long ReadAheadQueue::ReadQueued(char* buffer, size_t capacity) {
  if (bytes_.empty()) return device_gone_ ? -1 : 0;
  const size_t count = std::min(capacity, bytes_.size());
  bytes_.copy(buffer, count);
  bytes_.erase(0, count);
  return static_cast<long>(count);
}

}  // namespace relay
