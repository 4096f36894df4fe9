#pragma once
// Turns one line of the relay (record mode) into what the window shows.
//
// The first three characters are the status code (all of the line when it is
// shorter), read as a whole number, 0 when they are none:
//   200..210, 290  position line:  "200 123456 E8.12345 N50.12345 12 7"
//                   code, UTC time, LON, LAT, speed (km/h), satellites
//   250             stale fix:  "Timeout" in the longitude, the rest empty
//   501             no fix:     "No data" in the longitude, the rest empty
//   anything else   greetings, refusal, shutdown, an empty line, other text:
//                   the placeholders of PlaceholderTexts()
// The codes and the line's form are those of the relay's line protocol
// (common/relay_link/line_protocol.h); a line that starts with a blank
// (" 200") is not a position line.
//
// Position lines are split as relay_link::ReadRecordLine splits them. A
// position line that is cut short shows what it has and keeps the
// placeholders for the rest; one in the relay's own layout for a missing
// position, with LON and LAT empty between single blanks
// ("200 123456   12 7"), is read field by field, so the speed and the
// satellites still land in their own labels. Time and speed are shown as
// received; the satellite count is read as a whole number, 0 when it is not
// one. No line makes ParseLine fail.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/relay_link/line_protocol.h"

namespace display {

// The texts of the window's value labels and the position of its satellite
// bar. Texts are 8-bit (Latin-1).
struct ShownTexts {
  std::string pos_e;  // lbPosE: longitude
  std::string pos_n;  // lbPosN: latitude
  std::string speed;  // lbSpeed: km/h
  std::string utc;    // lbUtc: hhmmss
  int32_t num_sats = 0;  // lmNumSats position; the bar shows 0 to 10 of it

  bool operator==(const ShownTexts&) const = default;
};

// What the window shows before the first line: "- --.--", "- --.--", "0",
// "000000", no satellites.
ShownTexts InitialTexts();

// What a status line shows: "- --.-----", "- --.-----", "0", "000000", no
// satellites.
ShownTexts PlaceholderTexts();

// What the window shows for `record`, as described above for its line.
ShownTexts RecordTexts(const relay_link::Record& record, bool decimal_degrees,
                       char decimal_separator);

// What the window shows after `line` (without its CR LF). Positions are
// written by DecimalDegreesText when `decimal_degrees` is set, otherwise by
// DegMinSecText, with `decimal_separator` as the host's decimal separator.
ShownTexts ParseLine(std::string_view line, bool decimal_degrees, char decimal_separator);

}  // namespace display
