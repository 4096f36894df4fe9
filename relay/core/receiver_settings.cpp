/*
 * Maps port numbers to device paths and line speeds to bit rates and back, and brings written
 * sizes and delays into range.
 */
#include "relay/core/receiver_settings.h"

#include <algorithm>

namespace relay {

std::string PortDeviceName(uint8_t port) {
  return "/dev/ttyS" + std::to_string(static_cast<int>(port) - 1);
}

int BaudRateBitsPerSecond(BaudRate rate) {
  switch (rate) {
    case BaudRate::k1200: return 1200;
    case BaudRate::k2400: return 2400;
    case BaudRate::k4800: return 4800;
    case BaudRate::k9600: return 9600;
  }
  // Reached only by a value that is none of the four enumerators.
  return 4800;
}

std::optional<BaudRate> BaudRateFromBitsPerSecond(int32_t bits_per_second) {
  // Searches through BaudRateBitsPerSecond, so a new speed must join this list too.
  for (BaudRate rate : {BaudRate::k1200, BaudRate::k2400, BaudRate::k4800, BaudRate::k9600}) {
    if (BaudRateBitsPerSecond(rate) == bits_per_second) return rate;
  }
  return std::nullopt;
}

uint32_t ClampReadBufferSize(uint32_t size) {
  return std::clamp(size, kReadBufferSizeMin, kReadBufferSizeMax);
}

uint16_t ClampPollingDelay(uint16_t delay_ms) {
  return std::max(delay_ms, kPollingDelayMinMs);
}

}  // namespace relay
