#pragma once
// The sentences a receiver at the simulated position would send: what the
// JSON service gives clients that watch sentences while the relay
// simulates, so that a program that reads only NMEA sees the position too.
//
//   $GPGGA,093000.00,5333.02040,N,00959.61780,E,1,08,,,M,,M,,*7D
//   $GPRMC,093000.00,A,5333.02040,N,00959.61780,E,0.000,,161226,,*1A
//
// From `fix` (relay_protocol.h) at `time_ms` (UTC, milliseconds since 1970):
// GGA with fix quality 1 and the satellite count, no altitude (the
// simulation is 2D), and RMC with status A and the speed in knots; each
// ends with its checksum and CR LF. Numbers are written with "." whatever
// the process locale. Empty when the satellite count has more than two
// digits.
//
// Qt-free; pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "relay/core/relay_protocol.h"

namespace relay {

std::vector<std::string> SimulatedSentences(const SimulatedFix& fix, int64_t time_ms);

}  // namespace relay
