#include "display/core/position_text.h"

#include <cmath>
#include <string>

#include "common/core/number_text.h"

namespace display {
namespace {

struct PositionField {
  std::string_view hemisphere;
  double degrees = 0;
};

PositionField ReadField(std::string_view field, char decimal_separator) {
  PositionField result;
  if (field.empty()) return result;
  result.hemisphere = field.substr(0, 1);
  const char points[] = {'.', ',', decimal_separator};
  result.degrees =
      common::ParseDecimalAnyPoint(field.substr(1), std::string_view(points, 3)).value_or(0);
  return result;
}

// The whole part of `value` written as printf's "%.2d" writes an int: at
// least two digits, a leading "-" when negative. `value` is already whole.
std::string TwoDigits(double value) {
  std::string digits = common::FormatFixed(std::fabs(value), 0);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Cuts toward zero, after a nudge of 1e-9 away from zero. Minutes and seconds
// come from a binary fraction: 8.1 is stored as 8.0999999..., whose seconds
// would otherwise come out as 359.99999... and show 05'59" for 06'00". The
// nudge is far below the 0.036 s step of the relay's five decimals.
double CutTowardZero(double value) { return std::trunc(value + std::copysign(1e-9, value)); }

}  // namespace

std::string DecimalDegreesText(std::string_view field, char decimal_separator) {
  const PositionField position = ReadField(field, decimal_separator);
  std::string text(position.hemisphere);
  if (position.degrees < 10) text += ' ';
  text += ' ';
  std::string number = common::FormatFixed(position.degrees, 5);
  for (char& c : number) {
    if (c == '.') c = decimal_separator;
  }
  text += number;
  text += kDegreeSign;
  return text;
}

std::string DegMinSecText(std::string_view field, char decimal_separator) {
  const PositionField position = ReadField(field, decimal_separator);
  const double degrees = std::trunc(position.degrees);
  const double fraction = position.degrees - degrees;
  const double minutes = CutTowardZero(fraction * 60);
  const double seconds = std::fmod(CutTowardZero(fraction * 3600), 60);
  std::string text(position.hemisphere);
  text += ' ';
  text += TwoDigits(degrees);
  text += kDegreeSign;
  text += TwoDigits(minutes);
  text += '\'';
  text += TwoDigits(seconds);
  text += '"';
  return text;
}

}  // namespace display
