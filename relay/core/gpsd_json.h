#pragma once
// The objects the relay's JSON service writes: the gpsd JSON protocol,
// version 3, as its gpsd_json(5) manual page documents it. Each function
// returns one object on one line, ended by CR LF; members without a value
// are left out (the protocol never writes null). Numbers are written with
// "." whatever the process locale; strings are escaped, bytes above 127
// read as Latin-1, so every line is valid JSON in ASCII.
//
//   {"class":"VERSION","release":"0.72","rev":"0.72","proto_major":3,"proto_minor":14}
//   {"class":"TPV","device":"/dev/ttyUSB0","mode":3,"time":"2011-02-21T10:21:31.000Z",
//    "lat":51.484366667,"lon":6.538173333,"altHAE":77.100,"altMSL":29.700,
//    "geoidSep":47.400,"speed":0.113,"track":30.6800}
//
// Qt-free; pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/core/fix_model.h"

namespace relay {

inline constexpr int kGpsdProtoMajor = 3;
inline constexpr int kGpsdProtoMinor = 14;

// The receiver as a DEVICE object shows it.
struct DeviceDescription {
  std::string path;                     // "/dev/ttyUSB0"
  int bps = 4800;
  std::optional<int64_t> activated_ms;  // UTC, ms since 1970, while open
};

// What a client watches. Members the relay does not serve are answered
// false: those of the protocol (scaled, timing, split24, pps) always, and
// any other a client named in its WATCH, in `other_members` (a name of the
// protocol's own there is written once, with the others).
struct WatchPolicy {
  bool enable = false;
  bool json = false;
  bool nmea = false;
  int raw = 0;             // 1 and 2: the receiver's sentences, as with nmea
  std::string device;      // the device a client named; empty: every device
  std::vector<std::string> other_members;

  // Whether the receiver's sentences go to this client.
  bool WantsSentences() const { return enable && (nmea || raw > 0); }
};

std::string VersionObject(std::string_view release);
// One DEVICE; "activated" only while the receiver is open.
std::string DeviceObject(const DeviceDescription& device);
// DEVICES with the receiver as its one DEVICE.
std::string DevicesObject(const DeviceDescription& device);
std::string WatchObject(const WatchPolicy& policy);
// TPV and SKY of the receiver at `device`.
std::string PositionObject(const PositionReport& position, std::string_view device);
std::string SkyObject(const SkyReport& sky, std::string_view device);
// GST of the receiver at `device`.
std::string NoiseObject(const NoiseReport& noise, std::string_view device);
// POLL at `now_ms` with the latest TPV and SKY, each array empty without one.
std::string PollObject(int64_t now_ms, bool active, const std::optional<PositionReport>& position,
                       const std::optional<SkyReport>& sky, std::string_view device);
std::string ErrorObject(std::string_view message);

}  // namespace relay
