#pragma once
// Bytes read from the receiver as soon as they arrive, kept for the poll
// tick, which takes them from here as it would from the driver's queue:
// at most one read buffer a tick, the rest waiting for the next.
//
// Qt-free; not thread-safe.

#include <string>
#include <string_view>

#include "relay/core/nmea_framer.h"

namespace relay {

class ReadAheadQueue : public QueuedByteSource {
 public:
  void Append(std::string_view bytes) { bytes_.append(bytes); }
  // The device went away: once the kept bytes are taken, the queue answers
  // -1 as the device would.
  void MarkDeviceGone() { device_gone_ = true; }
  bool device_gone() const { return device_gone_; }
  // Empty, and the device there again (a fresh open).
  void Clear() {
    bytes_.clear();
    device_gone_ = false;
  }
  size_t size() const { return bytes_.size(); }

  // QueuedByteSource: the bytes kept, or -1 when none are left of a device
  // that went away.
  long ClearErrorsAndCountQueued() override;
  long ReadQueued(char* buffer, size_t capacity) override;

 private:
  std::string bytes_;
  bool device_gone_ = false;
};

}  // namespace relay
