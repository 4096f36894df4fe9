#pragma once
// The geometry of a coverage picture, free of any drawing library: how
// positions map onto pixels, where grid lines go, which scale bar fits, and
// the picture size a user may ask for.

#include <optional>
#include <string>
#include <string_view>

#include "daviderez/core/coverage_points.h"

namespace daviderez {

// Metres per degree of latitude on the sphere the track run measures with.
inline constexpr double kMetresPerDegree = 6370000.0 * 3.14159265358979323846 / 180.0;

// Maps positions onto a rectangle of pixels: equirectangular, longitudes
// shortened by the cosine of the middle latitude so that a metre is as long
// east as north; north is up.
class MapView {
 public:
  // Extents narrower than this (a single position, a car that stood still)
  // are widened to it, about 220 m.
  static constexpr double kNarrowestSpanDegrees = 0.002;

  // Fits `extent`, grown by a 5 % border and to the narrowest span, into the
  // pixel rectangle (left, top, width, height), centred. An empty extent
  // gives a view around 0, 0. REQUIRES: width and height above 0.
  MapView(const GeoExtent& extent, double left, double top, double width, double height);

  double X(double longitude) const { return centre_x_ + (longitude - centre_lon_) * x_scale_; }
  double Y(double latitude) const { return centre_y_ - (latitude - centre_lat_) * y_scale_; }
  double Longitude(double x) const { return centre_lon_ + (x - centre_x_) / x_scale_; }
  double Latitude(double y) const { return centre_lat_ - (y - centre_y_) / y_scale_; }
  double metres_per_pixel() const { return kMetresPerDegree / y_scale_; }

 private:
  double centre_x_, centre_y_;
  double centre_lon_, centre_lat_;
  double x_scale_, y_scale_;  // pixels per degree
};

// The grid step in degrees for `span` degrees: the smallest of 1, 2 and 5
// times a power of ten that gives at most `most_lines` steps. REQUIRES:
// span > 0, most_lines >= 1.
double GridStep(double span, int most_lines);

// A grid line's label: `degrees` with as many decimals as `step` needs and
// no more ("9.94", "53.5", "10").
std::string DegreesText(double degrees, double step);

struct ScaleBar {
  double metres = 0;
  double pixels = 0;
  std::string text;  // "500 m", "2 km"
};
// The longest bar of 1, 2 or 5 times a power of ten metres that fits in
// `longest_pixels`. REQUIRES: both arguments above 0.
ScaleBar ChooseScaleBar(double metres_per_pixel, double longest_pixels);

struct PictureSize {
  int width = 1600;
  int height = 1200;
};
inline constexpr PictureSize kSmallestPicture = {400, 300};
inline constexpr PictureSize kLargestPicture = {8000, 8000};
// "WxH" (or with a capital X), whole numbers within the smallest and largest
// picture; none otherwise.
std::optional<PictureSize> ParsePictureSize(std::string_view text);

// The image format a picture file's name asks for, by its ending in any
// letter case: "PNG" for .png, "JPEG" for .jpg and .jpeg; none otherwise.
std::optional<std::string_view> PictureFormatOf(std::string_view path);

}  // namespace daviderez
