#pragma once
// Settings of the serial GPS receiver and the rules that a write to each one
// follows. Qt-free, so that the rules can be checked without a port.

#include <cstdint>
#include <optional>
#include <string>

namespace relay {

// A port number held in one byte: 0 is a custom device name, 1 to 16 the
// numbered serial ports. Port number n stands for the device /dev/ttyS{n-1}.
enum TPortNumber : uint8_t {
  pnCustom = 0,
  pnCOM1, pnCOM2, pnCOM3, pnCOM4, pnCOM5, pnCOM6, pnCOM7, pnCOM8,
  pnCOM9, pnCOM10, pnCOM11, pnCOM12, pnCOM13, pnCOM14, pnCOM15, pnCOM16,
};

// Line speeds the receiver can be driven at.
enum TBaudRate { br1200, br2400, br4800, br9600 };

// Which sentence types are decoded into the receiver's values.
enum TSentences { usGPGGA, usGPRMC, usBOTH };

// The device of the first numbered port, and the initial PortName.
inline constexpr const char* kDefaultPortName = "/dev/ttyS0";

inline constexpr uint32_t kInBufSizeMin = 128;
inline constexpr uint32_t kInBufSizeMax = 8192;
inline constexpr uint32_t kInBufSizeInitial = 2048;
inline constexpr uint16_t kPollingDelayMin_ms = 5;
inline constexpr uint16_t kPollingDelayInitial_ms = 100;

// The device path of a numbered port: "/dev/ttyS{n-1}", so 1 gives
// "/dev/ttyS0" and 16 gives "/dev/ttyS15". Any number above 0 is accepted.
// REQUIRES: port != pnCustom.
std::string PortDeviceName(uint8_t port);

// Bits per second of a line speed: 1200, 2400, 4800 or 9600.
int BaudRateBitsPerSecond(TBaudRate rate);

// The line speed of `bits_per_second`; nullopt for any value but 1200, 2400,
// 4800 and 9600.
std::optional<TBaudRate> BaudRateFromBitsPerSecond(int32_t bits_per_second);

// The read buffer size a write of `size` bytes stores: clamped to 128 ... 8192.
uint32_t ClampInBufSize(uint32_t size);

// The polling period a write of `delay_ms` stores: at least 5 ms.
uint16_t ClampPollingDelay(uint16_t delay_ms);

}  // namespace relay
