#pragma once
// The two ways the window writes a position field of the relay.
//
// A field is a hemisphere letter directly followed by decimal degrees, as the
// relay writes LON and LAT: "E8.12345", "N50.12345". The hemisphere is the
// first character, whatever it is; the rest is read as a decimal number whose
// point may be ".", "," or `decimal_separator` (the relay may run under
// another locale than this host, and its simulation line always uses a
// comma). A rest that is no such number (empty, letters, two points) counts
// as 0. An empty field gives an empty hemisphere and 0.
//
// The texts are 8-bit: the degree sign is byte 0xB0 (kDegreeSign), Latin-1.

#include <string>
#include <string_view>

namespace display {

inline constexpr char kDegreeSign = '\xB0';

// Decimal degrees with five decimals and `decimal_separator` as the point.
// Below 10 degrees one more blank follows the hemisphere, so that one- and
// two-digit degrees line up in a fixed-width font:
//   "E8.12345" -> "E  8.12345°",  "N50.12345" -> "N 50.12345°".
std::string DecimalDegreesText(std::string_view field, char decimal_separator);

// Degrees, minutes and seconds, each cut off toward zero and written with at
// least two digits: "E8.12345" -> "E 08°07'24\"", "N50.12345" -> "N 50°07'24\"".
// `decimal_separator` only matters for reading the field.
std::string DegMinSecText(std::string_view field, char decimal_separator);

}  // namespace display
