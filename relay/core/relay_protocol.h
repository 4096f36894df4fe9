#pragma once
// The lines the relay writes to its TCP clients. The conversation runs one
// way: the relay writes 8-bit text lines, each ended by CR LF, and ignores
// whatever a client sends. The status codes and the record's form are those
// of common/relay_link/line_protocol.h, which the viewer reads by.
//
// Record mode (status lines in plain form, then one report per line):
//   101 Fixrelay 0.72 ready.
//   101 Format is: Status GPStime LON LAT Speed Sats
//   200 123519 E11.51667 N48.11730 41 8
//   ^status ^UTC time ^longitude ^latitude ^km/h ^satellites
// Raw mode (status lines in NMEA proprietary form, then the receiver's own
// sentences unchanged):
//   $PDOVR,101,Fixrelay 0.72 ready
//   $PDOVR,101,sending raw NMEA data
//   $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//
// Status codes: 101 ... 110 greeting (100 + clients connected, the new one
// included), 150 refusal (all slots taken; three lines, then the connection
// closes), 199 shutdown. Report codes, first match wins: 290 simulation,
// 501 no valid fix, 250 fix older than 20 s, 200 fresh fix with 3 or more
// satellites, 210 fresh fix with fewer.
//
// Every function here returns lines without their CR LF; WithLineEnd adds it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/relay_link/line_protocol.h"
#include "relay/core/local_time.h"

namespace relay {

enum class RelayMode { kRecord, kRaw };

// The relay's version, as its greetings name it ("Fixrelay 0.72").
inline constexpr const char* kRelayVersion = "0.72";

inline constexpr int kMaxConnections = 10;
using relay_link::kLineEnd;

// A fix counts as stale once its last sentence is more than this old.
inline constexpr double kStaleFixSeconds = 20.0;

// The two greeting lines for a client that makes `active_connections`
// connected clients (1 to 10), so code 100 + active_connections.
std::array<std::string, 2> GreetingLines(RelayMode mode, int active_connections);
// The three lines a client gets when all slots are taken.
std::array<std::string, 3> RefusalLines(RelayMode mode);
// The line every client gets when the relay shuts down.
std::string ShutdownLine(RelayMode mode);

// What the receiver knows, as a report needs it.
struct ReceiverReport {
  bool valid = false;           // fix_valid()
  LocalDays last_fix_time = 0;  // last_fix_time()
  int32_t satellites = 0;       // satellites()
  std::string utc_time;         // utc_time(), as received
  std::string latitude;         // latitude(), decimal degrees, host's separator
  std::string latitude_hemisphere;
  std::string longitude;
  std::string longitude_hemisphere;
  std::string speed_kmh;        // "-1" while no speed is decoded
};

// The report of anything with the receiver's values (the decoder, or the
// receiver component that holds one).
template <typename Receiver>
ReceiverReport ReceiverReportOf(const Receiver& receiver) {
  ReceiverReport report;
  report.valid = receiver.fix_valid();
  report.last_fix_time = receiver.last_fix_time();
  report.satellites = receiver.satellites();
  report.utc_time = receiver.utc_time();
  report.latitude = receiver.latitude();
  report.latitude_hemisphere = receiver.latitude_hemisphere();
  report.longitude = receiver.longitude();
  report.longitude_hemisphere = receiver.longitude_hemisphere();
  report.speed_kmh = receiver.speed_kmh();
  return report;
}

// The status code of a data line at local time `now`: 501, 250, 200 or 210.
int ReportStatusCode(const ReceiverReport& report, LocalDays now);

// "%s %s %s%s %s%s %s %d": status, time, hemisphere and longitude, hemisphere
// and latitude, speed, satellites. Empty values keep their separating spaces.
std::string PositionRecordLine(const ReceiverReport& report, LocalDays now);

// "290 hhnnss <simulated_position>", the time being the local clock's `now`.
std::string SimulationLine(LocalDays now, std::string_view simulated_position);

// The numbers of a simulated position.
struct SimulatedFix {
  double lon = 0;  // degrees, east positive
  double lat = 0;  // degrees, north positive
  double speed_kmh = 0;
  int32_t satellites = 0;
};

// The fix of `text` when it has the form of a simulated position: "E" and a
// longitude, "N" and a latitude, each with a decimal comma and five
// decimals, then the speed (up to 5 digits) and the satellite count (up to
// 3) as whole numbers, single spaces between, e.g. "E9,99363 N53,55034 0 8".
// Degrees stay within 0..180 and 0..90. nullopt for any other text.
std::optional<SimulatedFix> ParseSimulatedPosition(std::string_view text);
inline bool IsSimulatedPosition(std::string_view text) {
  return ParseSimulatedPosition(text).has_value();
}
// The simulated position used when none (or a malformed one) is configured.
inline constexpr const char* kDefaultSimulatedPosition = "E9,99363 N53,55034 0 8";

// A sentence forwarded in raw mode: `sentence` as the receiver delivered it,
// with any CR or LF at its end taken off, so that WithLineEnd gives exactly
// one CR LF after the checksum.
std::string RawSentenceLine(std::string_view sentence);

inline std::string WithLineEnd(std::string_view line) {
  std::string out(line);
  out += kLineEnd;
  return out;
}

}  // namespace relay
