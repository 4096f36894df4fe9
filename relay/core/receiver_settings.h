#pragma once
// Settings of the serial GPS receiver and the rules that a write to each one
// follows. Qt-free, so that the rules can be checked without a port.

#include <cstdint>
#include <optional>
#include <string>

namespace relay {

// A port number held in one byte: 0 is a custom device name, 1 to 16 the
// numbered serial ports. Port number n stands for the device /dev/ttyS{n-1}.
enum class PortNumber : uint8_t {
  kCustom = 0,
  kCom1, kCom2, kCom3, kCom4, kCom5, kCom6, kCom7, kCom8,
  kCom9, kCom10, kCom11, kCom12, kCom13, kCom14, kCom15, kCom16,
};

// Line speeds the receiver can be driven at.
enum class BaudRate { k1200, k2400, k4800, k9600 };

// Which sentence types are decoded into the receiver's values.
enum class SentenceSelection { kGga, kRmc, kBoth };

// The device of the first numbered port, and the initial PortName.
inline constexpr const char* kDefaultPortName = "/dev/ttyS0";

inline constexpr uint32_t kReadBufferSizeMin = 128;
inline constexpr uint32_t kReadBufferSizeMax = 8192;
inline constexpr uint32_t kReadBufferSizeInitial = 2048;
inline constexpr uint16_t kPollingDelayMinMs = 5;
inline constexpr uint16_t kPollingDelayInitialMs = 100;

// The device path of a numbered port: "/dev/ttyS{n-1}", so 1 gives
// "/dev/ttyS0" and 16 gives "/dev/ttyS15". Any number above 0 is accepted.
// REQUIRES: port != PortNumber::kCustom.
std::string PortDeviceName(uint8_t port);

// Bits per second of a line speed: 1200, 2400, 4800 or 9600.
int BaudRateBitsPerSecond(BaudRate rate);

// The line speed of `bits_per_second`; nullopt for any value but 1200, 2400,
// 4800 and 9600.
std::optional<BaudRate> BaudRateFromBitsPerSecond(int32_t bits_per_second);

// The read buffer size a write of `size` bytes stores: clamped to 128 ... 8192.
uint32_t ClampReadBufferSize(uint32_t size);

// The polling period a write of `delay_ms` stores: at least 5 ms.
uint16_t ClampPollingDelay(uint16_t delay_ms);

}  // namespace relay
