/*
 * Computes where things go in a coverage picture, in plain numbers and texts. The view fits an
 * extent into a rectangle with one scale for both directions, grid steps and scale bars are
 * rounded to 1, 2 or 5 times a power of ten, and the two parsers at the end answer with none for
 * input they refuse.
 */
#include "daviderez/core/coverage_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "common/core/number_text.h"

namespace daviderez {
namespace {

constexpr double kBorder = 0.05;  // of the extent's span, on every side
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// 1, 2 or 5 times a power of ten: the smallest not below `value`.
double NiceAtLeast(double value) {
  // For 0.03 the power is 0.01, and the factors give 0.01, 0.02 and then 0.05, the first not below
  // it. The small slack lets a value that rounding pushed just above a step still take that step.
  double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * power >= value * (1 - 1e-9)) return factor * power;
  return 10 * power;
}

// 1, 2 or 5 times a power of ten: the largest not above `value`.
double NiceAtMost(double value) {
  // Tries the factors from the largest down: 730 has the power 100, 1000 is too long, and 500
  // fits.
  double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double factor : {10.0, 5.0, 2.0, 1.0})
    if (factor * power <= value * (1 + 1e-9)) return factor * power;
  return power;
}

}  // namespace

MapView::MapView(const GeoExtent& extent, double left, double top, double width, double height) {
  // An empty extent is read as the single point 0, 0, which the narrowest span then widens.
  double west = extent.empty ? 0 : extent.west;
  double east = extent.empty ? 0 : extent.east;
  double south = extent.empty ? 0 : extent.south;
  double north = extent.empty ? 0 : extent.north;
  centre_lon_ = (west + east) / 2;
  centre_lat_ = (south + north) / 2;
  centre_x_ = left + width / 2;
  centre_y_ = top + height / 2;

  // Spans in degrees of latitude, so that both directions compare.
  double shrink = std::max(std::cos(centre_lat_ * kRadiansPerDegree), 0.01);
  // At 60 degrees north a degree of longitude counts half, so 0.2 degrees become 0.1, or 0.11 with
  // the border. The lower limit on the cosine keeps the horizontal scale above zero near the
  // poles, where Longitude divides by it.
  double span_east = std::max((east - west) * shrink * (1 + 2 * kBorder), kNarrowestSpanDegrees);
  double span_north = std::max((north - south) * (1 + 2 * kBorder), kNarrowestSpanDegrees);
  // The tighter direction decides, so the whole extent fits and the other direction gets spare
  // room.
  y_scale_ = std::min(width / span_east, height / span_north);
  x_scale_ = y_scale_ * shrink;
}

// A span of 0.1 with at most 8 steps needs 0.0125 or more, which becomes 0.02.
double GridStep(double span, int most_lines) { return NiceAtLeast(span / most_lines); }

std::string DegreesText(double degrees, double step) {
  // A step of 0.02 gives 1.7, rounded up to two decimals; steps from 1 on give none. The small
  // amount taken off stops a step of 0.1 from gaining a decimal through rounding.
  int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
  std::string text = common::FormatFixed(degrees, decimals);
  // A tiny negative value would print as -0.00; text made only of zeros is written again without
  // the sign.
  if (text.find_first_not_of("-0.") == std::string::npos) text = common::FormatFixed(0, decimals);
  return text;
}

ScaleBar ChooseScaleBar(double metres_per_pixel, double longest_pixels) {
  ScaleBar bar;
  // At 3 m per pixel and 200 pixels, 600 m would fit, so the bar is 500 m and about 167 pixels
  // long.
  bar.metres = NiceAtMost(metres_per_pixel * longest_pixels);
  bar.pixels = bar.metres / metres_per_pixel;
  // Whole numbers from 1 m on; the C library's formats would follow the locale.
  double shown = bar.metres >= 1000 ? bar.metres / 1000 : bar.metres;
  bar.text = common::FormatFixed(shown, shown >= 1 ? 0 : 3) + (bar.metres >= 1000 ? " km" : " m");
  return bar;
}

std::optional<PictureSize> ParsePictureSize(std::string_view text) {
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  std::optional<int32_t> width = common::ParseInt32(text.substr(0, x));
  std::optional<int32_t> height = common::ParseInt32(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  // A plus sign in front of either number is refused: +800x600 is no size.
  if (text.substr(0, 1) == "+" || text.substr(x + 1, 1) == "+") return std::nullopt;
  if (*width < kSmallestPicture.width || *width > kLargestPicture.width ||
      *height < kSmallestPicture.height || *height > kLargestPicture.height)
    return std::nullopt;
  return PictureSize{*width, *height};
}

std::optional<std::string_view> PictureFormatOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in out.d/map, and the file
  // has no ending.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
    return std::nullopt;
  std::string ending(path.substr(dot + 1));
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The views returned point to literals, so they outlive the local lower-case copy.
  if (ending == "png") return "PNG";
  if (ending == "jpg" || ending == "jpeg") return "JPEG";
  return std::nullopt;
}

}  // namespace daviderez
