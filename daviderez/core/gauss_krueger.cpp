#include "daviderez/core/gauss_krueger.h"

#include <array>
#include <cmath>
#include <numbers>

namespace daviderez {
namespace {

using Real = long double;

// Inverse projection: the short series yields Bessel latitude and longitude.
constexpr Real kDegToRad = 0.017453292L;  // shortened on purpose
constexpr Real kRadToDeg = 57.29577L;     // shortened on purpose
// Division by these constants is done as multiplication by their inverse,
// which differs from dividing in the last bit of the extended result only.
constexpr Real kDegreesPerMetre = 1 / 111120.6196L;
constexpr Real kSecondEccentricitySq = 0.006719219L;
constexpr Real kInversePolarRadius = 1 / 6398786.85L;

// Molodensky shift from the Bessel datum to WGS84.
constexpr Real kPi = std::numbers::pi_v<long double>;
constexpr Real kRadiansPerDegree = kPi / 180;
constexpr Real kDegreesPerRadian = 180 / kPi;
constexpr Real kBesselA = 6377397.155L;
constexpr Real kBesselE2 = 0.0066743722309557494L;
constexpr Real kOneMinusE2 = 0.99332562776904425060L;
constexpr Real kOneMinusF = 0.99665722681824981115L;
constexpr Real kDeltaA = 739.845L;
constexpr Real kDeltaF = 0.000010037482997291877686L;
constexpr Real kDeltaX = 606.0L;
constexpr Real kDeltaY = 23.0L;
constexpr Real kDeltaZ = 413.0L;

struct SineCosine {
  Real sine;
  Real cosine;
};

// Sine and cosine by the library, at full extended precision and for any
// finite angle.
SineCosine LibrarySinCos(Real radians) { return {std::sin(radians), std::cos(radians)}; }

// Sine and cosine of the whole degrees from -kTableDegrees to kTableDegrees,
// each angle as the radians a = k * (pi / 180) rounded to extended.
constexpr int kTableDegrees = 180;
struct WholeDegree {
  Real radians;
  SineCosine value;
};
const std::array<WholeDegree, 2 * kTableDegrees + 1>& WholeDegrees() {
  static const auto table = [] {
    std::array<WholeDegree, 2 * kTableDegrees + 1> t{};
    for (int k = -kTableDegrees; k <= kTableDegrees; ++k) {
      const Real a = k * kRadiansPerDegree;
      t[k + kTableDegrees] = {a, LibrarySinCos(a)};
    }
    return t;
  }();
  return table;
}

// Sine and cosine of one angle in radians, as exact as the library's but in
// about half its time: from the nearest whole degree a in the table
// and the rest d = x - a, which is exact and at most half a degree, by
// sin x = sin a cos d + cos a sin d and cos x = cos a cos d - sin a sin d,
// with sin d and cos d from their series (each term left out is below a
// hundredth of the last bit). Angles beyond the table, which only positions
// far outside the grid give, go to the library.
SineCosine SinCos(Real radians) {
  const long degree = std::lrint(static_cast<double>(radians) * (180 / std::numbers::pi));
  if (degree < -kTableDegrees || degree > kTableDegrees) return LibrarySinCos(radians);
  const WholeDegree& whole = WholeDegrees()[degree + kTableDegrees];
  const Real d = radians - whole.radians;
  const Real d2 = d * d;
  const Real sin_d = d + d * d2 * (-1 / 6.0L + d2 * (1 / 120.0L + d2 * (-1 / 5040.0L)));
  const Real cos_d = 1 + d2 * (-0.5L + d2 * (1 / 24.0L + d2 * (-1 / 720.0L)));
  return {whole.value.sine * cos_d + whole.value.cosine * sin_d,
          whole.value.cosine * cos_d - whole.value.sine * sin_d};
}

struct BesselPosition {
  Real latitude;
  Real longitude;
};

BesselPosition InverseProjection(int32_t easting, int32_t northing) {
  const int32_t zone = easting / 1000000;  // truncates toward zero
  const int64_t y = static_cast<int64_t>(easting) - (static_cast<int64_t>(zone) * 1000000 + 500000);

  const Real sigma = static_cast<Real>(northing) * kDegreesPerMetre;
  // sin 4a and sin 6a follow from sin 2a and cos 2a by the multiple-angle
  // identities; they agree with direct evaluation to the last bits.
  const SineCosine two = SinCos(2 * sigma * kDegToRad);
  const Real sin4 = 2 * two.sine * two.cosine;
  const Real sin6 = two.sine * (3 - 4 * two.sine * two.sine);
  const Real foot = sigma + 0.143885358L * two.sine + 0.00021079L * sin4 + 0.000000423L * sin6;
  const SineCosine foot_angle = SinCos(foot * kDegToRad);
  const Real cos_foot = foot_angle.cosine;
  const Real t = foot_angle.sine / foot_angle.cosine;
  const Real t2 = t * t;
  const Real v = std::sqrt(kSecondEccentricitySq * cos_foot * cos_foot + 1);
  const Real v2 = v * v;
  const Real u = static_cast<Real>(y) * v * kInversePolarRadius;
  const Real u2 = u * u;

  const Real latitude = foot - u2 * kRadToDeg * t * v2 * (0.5L - u2 * (4.97L - 3 * t2) / 24);
  const Real series = 1.1L * t2 + 0.6L;
  const Real delta_lon =
      (u * kRadToDeg / cos_foot) * (1 - u2 / 6 * (v2 + 2 * t2 - u2 * series * series));
  return {latitude, 3 * static_cast<Real>(zone) + delta_lon};
}

Wgs84Position MolodenskyShift(BesselPosition bessel) {
  const Real phi = bessel.latitude * kRadiansPerDegree;
  const Real lambda = bessel.longitude * kRadiansPerDegree;
  const auto [sin_phi, cos_phi] = SinCos(phi);
  const auto [sin_lambda, cos_lambda] = SinCos(lambda);

  const Real w = 1 - kBesselE2 * sin_phi * sin_phi;
  const Real prime_vertical = kBesselA / std::sqrt(w);
  const Real meridian = kOneMinusE2 / (w * std::sqrt(w)) * kBesselA;

  const Real delta_phi =
      (-kDeltaX * sin_phi * cos_lambda - kDeltaY * sin_phi * sin_lambda + kDeltaZ * cos_phi +
       kDeltaA * prime_vertical * kBesselE2 * sin_phi * cos_phi / kBesselA +
       kDeltaF * (meridian / kOneMinusF + prime_vertical * kOneMinusF) * sin_phi * cos_phi) /
      meridian;
  const Real delta_lambda =
      (-kDeltaX * sin_lambda + kDeltaY * cos_lambda) / (prime_vertical * cos_phi);
  return {(phi + delta_phi) * kDegreesPerRadian, (lambda + delta_lambda) * kDegreesPerRadian};
}

}  // namespace

Wgs84Position GaussKruegerToWgs84(int32_t easting, int32_t northing) {
  return MolodenskyShift(InverseProjection(easting, northing));
}

}  // namespace daviderez
