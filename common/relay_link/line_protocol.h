#pragma once
// The relay's line protocol, as its writer (relay/core/relay_protocol.h) and
// the viewer's reader (display/core/parse_line.h) both use it.
//
// The relay writes 8-bit text lines, each ended by CR LF; the client sends
// nothing. In record mode every line starts with a three-digit status code:
//
//   line     = code SP text CRLF
//   record   = code SP time SP lon SP lat SP speed SP sats CRLF
//   lon, lat = hemisphere letter, decimal degrees: "E8.12345", "N50.12345"
//   time     = UTC as the receiver gave it: "123519" or "123519.000"
//   speed    = whole km/h, "-1" while the receiver gave none
//   sats     = satellites in use, a whole number
//
// Exactly one SP separates the fields of a record and a value the relay
// lacks is left empty ("501 000000   -1 0": no position yet). Numbers may
// carry the relay's decimal comma. Raw mode ($PDOVR status lines and NMEA
// sentences) is the relay's alone and not described here. Qt-free.

#include <cstdint>
#include <string>
#include <string_view>

namespace relay_link {

inline constexpr std::string_view kLineEnd = "\r\n";

// The status codes. Of the record codes the relay picks the first that
// applies: simulation, no valid fix, stale fix, fresh fix by satellites.
enum StatusCode : int32_t {
  kGreetingCode = 100,       // 101 ... 110: greeting, 100 + clients connected
  kRefusalCode = 150,        // all slots taken; the connection closes
  kShutdownCode = 199,       // the relay stops
  kFixCode = 200,            // record: fresh fix, 3 or more satellites
  kFewSatellitesCode = 210,  // record: fresh fix, fewer satellites
  kStaleFixCode = 250,       // record: last fix older than 20 s
  kSimulationCode = 290,     // record: the simulated position
  kNoFixCode = 501,          // record: no valid fix
};

// True for the codes whose record carries a position to show: 200 to 210
// and 290.
bool IsPositionCode(int32_t code);

// The status code of a line: its first three characters (all of it when it
// is shorter) read as a whole number; 0 when they are none, as in a line
// that starts with a blank.
int32_t StatusCodeOf(std::string_view line);

// A status line: "<code> <text>".
std::string StatusLine(int32_t code, std::string_view text);

// The fields of a record, as text.
struct Record {
  int32_t code = 0;
  std::string utc_time;
  std::string longitude;
  std::string latitude;
  std::string speed_kmh;
  std::string satellites;

  bool operator==(const Record&) const = default;
};

// The record as the relay writes it: single blanks, empty values kept.
std::string RecordLine(const Record& record);

// The fields of a record line. Split at every blank, a line of exactly six
// fields keeps its empty ones in place ("200 123456   12 7": no position,
// speed 12). Any other line is split at runs of blanks, so a line cut short
// leaves its last fields empty and one with extra blanks still reads.
// `code` is StatusCodeOf(line).
Record ReadRecordLine(std::string_view line);

}  // namespace relay_link
