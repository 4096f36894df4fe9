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
  return 4800;
}

uint32_t ClampInBufSize(uint32_t size) {
  return std::clamp(size, kInBufSizeMin, kInBufSizeMax);
}

uint16_t ClampPollingDelay(uint16_t delay_ms) {
  return std::max(delay_ms, kPollingDelayMin_ms);
}

}  // namespace relay
