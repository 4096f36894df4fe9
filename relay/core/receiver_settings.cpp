/*
 * Turns receiver settings into a device path, a bit rate and limited sizes and delays. The lookup
 * from bits to line speed searches through the forward conversion, so both directions share one
 * table.
 */
#include "relay/core/receiver_settings.h"

#include <algorithm>

namespace relay {

std::string PortDeviceName(uint8_t port) {
  return "/dev/ttyS" + std::to_string(static_cast<int>(port) - 1);
}

int BaudRateBitsPerSecond(TBaudRate rate) {
  switch (rate) {
    case br1200: return 1200;
    case br2400: return 2400;
    case br4800: return 4800;
    case br9600: return 9600;
  }
  // Reached only by a value that is none of the four enumerators.
  return 4800;
}

std::optional<TBaudRate> BaudRateFromBitsPerSecond(int32_t bits_per_second) {
  for (TBaudRate rate : {br1200, br2400, br4800, br9600}) {
    if (BaudRateBitsPerSecond(rate) == bits_per_second) return rate;
  }
  return std::nullopt;
}

uint32_t ClampInBufSize(uint32_t size) {
  return std::clamp(size, kInBufSizeMin, kInBufSizeMax);
}

uint16_t ClampPollingDelay(uint16_t delay_ms) {
  return std::max(delay_ms, kPollingDelayMin_ms);
}

}  // namespace relay
