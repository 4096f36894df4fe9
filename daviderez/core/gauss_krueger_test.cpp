#include "daviderez/core/gauss_krueger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/core/number_text.h"

namespace daviderez {
namespace {

using common::FormatFixedWidth;

TEST(GaussKruegerTest, WorkedExamplesPrintAsExpected) {
  struct Case {
    int32_t easting, northing;
    long double latitude, longitude;  // to 11 decimals
    const char* printed_latitude;
    const char* printed_longitude;
  } cases[] = {
      {3570000, 5940000, 53.58673053450L, 10.05595569069L, "53.58673053", "10.05595569"},
      {4468000, 5333000, 48.13421149632L, 11.56868420487L, "48.13421150", "11.56868420"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.easting);
    Wgs84Position p = GaussKruegerToWgs84(c.easting, c.northing);
    EXPECT_NEAR(static_cast<double>(p.latitude), static_cast<double>(c.latitude), 1e-10);
    EXPECT_NEAR(static_cast<double>(p.longitude), static_cast<double>(c.longitude), 1e-10);
    EXPECT_EQ(FormatFixedWidth(p.latitude, 10, 8), c.printed_latitude);
    EXPECT_EQ(FormatFixedWidth(p.longitude, 10, 8), c.printed_longitude);
  }
  // The site label of the first example, shifted before rounding.
  Wgs84Position p = GaussKruegerToWgs84(3570000, 5940000);
  EXPECT_EQ(FormatFixedWidth(p.longitude + 0.0002L, 10, 8), "10.05615569");
  EXPECT_EQ(FormatFixedWidth(p.latitude + 0.001L, 10, 8), "53.58773053");
}

TEST(GaussKruegerTest, EdgesGiveFiniteNumbers) {
  struct Case {
    const char* name;
    int32_t easting, northing;
  } cases[] = {
      {"zone 0 east", 999999, 5000000},
      {"zone 0 west", -999999, 5000000},
      {"northing 0", 3500000, 0},
      {"far outside", 2147483647, -2147483647},
      {"origin", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wgs84Position p = GaussKruegerToWgs84(c.easting, c.northing);
    EXPECT_TRUE(std::isfinite(static_cast<double>(p.latitude)));
    EXPECT_TRUE(std::isfinite(static_cast<double>(p.longitude)));
  }
  // Zone 0 has its central meridian at 0 degrees; truncation toward zero
  // puts small negative eastings there too.
  EXPECT_NEAR(static_cast<double>(GaussKruegerToWgs84(500000, 5000000).longitude), 0.0, 0.01);
  EXPECT_NEAR(static_cast<double>(GaussKruegerToWgs84(3500000, 0).latitude), 0.0, 0.01);
}

}  // namespace
}  // namespace daviderez
