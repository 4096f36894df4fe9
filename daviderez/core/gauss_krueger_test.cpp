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

// The conversion evaluated term by term with the library's sine and cosine:
// no multiple-angle identities, no table, divisions as divisions.
Wgs84Position TermByTerm(int32_t easting, int32_t northing) {
  using R = long double;
  const R rho = 0.017453292L, r = 57.29577L;
  const int32_t zone = easting / 1000000;
  const R y = static_cast<R>(static_cast<int64_t>(easting) - (zone * 1000000LL + 500000));
  const R sigma = northing / 111120.6196L;
  const R foot = sigma + 0.143885358L * sinl(2 * sigma * rho) + 0.00021079L * sinl(4 * sigma * rho) +
                 0.000000423L * sinl(6 * sigma * rho);
  const R t = tanl(foot * rho);
  const R v = sqrtl(0.006719219L * cosl(foot * rho) * cosl(foot * rho) + 1);
  const R u = y * v / 6398786.85L;
  const R phi = foot - u * u * r * t * v * v * (0.5L - u * u * (4.97L - 3 * t * t) / 24);
  const R s = 1.1L * t * t + 0.6L;
  const R lambda = 3 * static_cast<R>(zone) +
                   (u * r / cosl(foot * rho)) * (1 - u * u / 6 * (v * v + 2 * t * t - u * u * s * s));

  const R pi = 3.14159265358979323846264338327950288L;
  const R a = 6377397.155L, e2 = 0.0066743722309557494L, one_minus_e2 = 0.99332562776904425060L;
  const R one_minus_f = 0.99665722681824981115L, da = 739.845L, df = 0.000010037482997291877686L;
  const R phi_r = phi / 180 * pi, lambda_r = lambda / 180 * pi;
  const R sp = sinl(phi_r), cp = cosl(phi_r), sl = sinl(lambda_r), cl = cosl(lambda_r);
  const R n = a / sqrtl(1 - e2 * sp * sp);
  const R m = one_minus_e2 / powl(1 - e2 * sp * sp, 1.5L) * a;
  const R dphi = (-606 * sp * cl - 23 * sp * sl + 413 * cp + da * n * e2 * sp * cp / a +
                  df * (m / one_minus_f + n * one_minus_f) * sp * cp) / m;
  const R dlambda = (-606 * sl + 23 * cl) / (n * cp);
  return {(phi_r + dphi) * 180 / pi, (lambda_r + dlambda) * 180 / pi};
}

TEST(GaussKruegerTest, AgreesWithATermByTermEvaluation) {
  // Over the zones of the grid and well beyond, up to 72 degrees north and
  // south, in steps that are no round numbers: the same eight decimals, and
  // agreement to about the last bits (2.4e-17 degrees seen at worst).
  int points = 0;
  for (int32_t easting = -1000000; easting <= 7000000; easting += 9973) {
    for (int32_t northing = -8000000; northing <= 8000000; northing += 39989) {
      Wgs84Position fast = GaussKruegerToWgs84(easting, northing);
      Wgs84Position slow = TermByTerm(easting, northing);
      ASSERT_NEAR(static_cast<double>(fast.latitude - slow.latitude), 0, 1e-16) << easting << " " << northing;
      ASSERT_NEAR(static_cast<double>(fast.longitude - slow.longitude), 0, 1e-16) << easting << " " << northing;
      ASSERT_EQ(FormatFixedWidth(fast.latitude, 10, 8), FormatFixedWidth(slow.latitude, 10, 8));
      ASSERT_EQ(FormatFixedWidth(fast.longitude, 10, 8), FormatFixedWidth(slow.longitude, 10, 8));
      ++points;
    }
  }
  EXPECT_GT(points, 300000);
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
      // Angles beyond 2^63 radians along the way, which the processor's own
      // sine instruction leaves unreduced.
      {"far outside, huge angle", 797630508, 1710146400},
      {"far outside, huge angle west", -1236661639, -1510129306},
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
