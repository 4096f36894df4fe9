#pragma once
// The line `fixview --print` writes for what the window shows:
//
//   E 08°07'24"  N 50°07'24"  SOG 12  UTC 123456  sats 7  connected
//   lbPosE       lbPosN           lbSpeed   lbUtc      bar    lbGpsState
//
// Groups are separated by two blanks; "sats" is the number of lit segments
// of the satellite bar (the satellite count limited to 0..10). The line is
// UTF-8 without a line end: the 8-bit label texts are read as Latin-1, and
// control characters (C0, DEL, C1), which would steer a terminal, become "?".

#include <string>
#include <string_view>

#include "display/core/parse_line.h"

namespace display {

inline constexpr int kSatelliteBarMaximum = 10;

std::string PrintLine(const ShownTexts& shown, std::string_view state);

// `latin1` as UTF-8, control characters replaced by "?".
std::string PrintableUtf8(std::string_view latin1);

}  // namespace display
