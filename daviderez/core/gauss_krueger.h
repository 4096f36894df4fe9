#pragma once
// Conversion of German Gauss-Krueger grid positions (Bessel 1841) to WGS84.

#include <cstdint>

namespace daviderez {

struct Wgs84Position {
  long double latitude;   // decimal degrees, north positive
  long double longitude;  // decimal degrees, east positive
};

// Converts a grid position in whole metres, the easting including the zone
// number in its millions (3570000 is zone 3, 70 km east of 9 degrees east),
// by an inverse projection with a fixed short series followed by a Molodensky
// datum shift at height 0. The constants, including the shortened degree
// factors 0.017453292 and 57.29577, are part of the result: the printed
// eight decimals depend on them. Every intermediate is 80-bit extended;
// results agree with a term-by-term evaluation to a few 1e-17 degrees.
// Any input gives finite numbers; positions far outside the grid have no
// geographic meaning and are not checked. Pure function; thread-safe.
Wgs84Position GaussKruegerToWgs84(int32_t easting, int32_t northing);

}  // namespace daviderez
