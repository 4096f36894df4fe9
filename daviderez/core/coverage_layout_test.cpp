/*
 * Checks the arithmetic behind a coverage picture: grid step and labels, scale bar, picture size
 * and format, and the mapping between degrees and pixels. Most tests walk a table of inputs and
 * expected results, with SCOPED_TRACE naming the failing row. The MapView tests build a view from
 * a GeoExtent and a pixel rectangle, then check positions, scale and the way back to degrees.
 */
#include "daviderez/core/coverage_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace daviderez {
namespace {

// The step is the smallest round one that keeps span / step within most_lines. 45 in 4 needs at
// least 11.25, so 20; 0.1 in 10 fits 0.01 exactly, while 0.1001 just misses it and gets 0.02.
TEST(GridStepTest, OneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double span;
    int most_lines;
    double step;
  } cases[] = {
      {0.14, 7, 0.02},  {0.1, 10, 0.01}, {0.1001, 10, 0.02}, {0.3, 6, 0.05},
      {3.0, 5, 1.0},    {45, 4, 20},     {0.0022, 4, 0.001}, {360, 2, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.span << " in " << c.most_lines);
    EXPECT_DOUBLE_EQ(GridStep(c.span, c.most_lines), c.step);
    // The allowance is for exact fits such as 0.14 / 0.02, where the division may come out a hair
    // above 7.
    EXPECT_LE(c.span / GridStep(c.span, c.most_lines), c.most_lines + 1e-9);
  }
}

// The step sets the number of decimals, not the value. A value that rounds to zero loses its minus
// sign, so -1e-12 gives "0.00".
TEST(GridStepTest, LabelsShowTheDecimalsOfTheStep) {
  struct Case {
    double degrees, step;
    const char* text;
  } cases[] = {
      {9.94, 0.02, "9.94"},   {53.5, 0.5, "53.5"},   {10, 1, "10"},        {10.0000000001, 0.01, "10.00"},
      {-0.0, 0.1, "0.0"},     {-1e-12, 0.05, "0.00"}, {53.551, 0.001, "53.551"}, {-7.25, 0.05, "-7.25"},
      {120, 20, "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DegreesText(c.degrees, c.step), c.text);
  }
}

// 0.2 * 300 = 60 m of room gives a 50 m bar. An exact fit counts: 10 * 100 = 1000 m, which is also
// where the text changes to km.
TEST(ScaleBarTest, LongestRoundLengthThatFits) {
  struct Case {
    double metres_per_pixel, longest_pixels;
    double metres;
    const char* text;
  } cases[] = {
      {10, 300, 2000, "2 km"},  {10, 100, 1000, "1 km"}, {1, 300, 200, "200 m"},
      {1, 500, 500, "500 m"},   {0.2, 300, 50, "50 m"},  {250, 400, 100000, "100 km"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScaleBar bar = ChooseScaleBar(c.metres_per_pixel, c.longest_pixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres);
    EXPECT_DOUBLE_EQ(bar.pixels, c.metres / c.metres_per_pixel);
    EXPECT_LE(bar.pixels, c.longest_pixels);
    EXPECT_EQ(bar.text, c.text);
  }
}

TEST(PictureSizeTest, AcceptedAndRefused) {
  struct Case {
    const char* text;
    int width, height;
  } accepted[] = {{"1600x1200", 1600, 1200}, {"400X300", 400, 300}, {"8000x8000", 8000, 8000}};
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    std::optional<PictureSize> size = ParsePictureSize(c.text);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
  }
  // The sizes next to the limits pin the range: width 400 to 8000, height 300 to 8000.
  for (const char* text : {"", "1600", "1600x", "x1200", "399x300", "400x299", "8001x600", "600x8001",
                           "1600*1200", "1600 x 1200", "+800x600", "800x+600", "-800x600", "1e3x600",
                           "1600x1200x3", "99999999999x600"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParsePictureSize(text), std::nullopt);
  }
}

// Only the part after the last dot of the file name counts, in either letter case; a dot in a
// folder name does not.
TEST(PictureSizeTest, FormatFromTheFileNameEnding) {
  struct Case {
    const char* path;
    std::optional<std::string_view> format;
  } cases[] = {
      {"cov.png", "PNG"},         {"cov.jpg", "JPEG"},   {"COV.JPEG", "JPEG"},
      {"a.b/cov.Png", "PNG"},     {"cov.gif", std::nullopt}, {"cov", std::nullopt},
      {"pictures.png/cov", std::nullopt}, {"cov.png.txt", std::nullopt}, {".jpg", "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PictureFormatOf(c.path), c.format);
  }
}

TEST(MapViewTest, ExtentFitsCentredWithNorthUpAndEqualMetres) {
  GeoExtent extent;
  extent.Add(9.9, 53.5);
  extent.Add(10.1, 53.6);
  const MapView view(extent, 100, 50, 800, 600);
  // Every corner of the extent lies inside the rectangle, and the middle in
  // its middle.
  for (double lon : {9.9, 10.1})
    for (double lat : {53.5, 53.6}) {
      EXPECT_GE(view.X(lon), 100);
      EXPECT_LE(view.X(lon), 900);
      EXPECT_GE(view.Y(lat), 50);
      EXPECT_LE(view.Y(lat), 650);
    }
  EXPECT_DOUBLE_EQ(view.X(10.0), 500);
  EXPECT_DOUBLE_EQ(view.Y(53.55), 350);
  EXPECT_LT(view.Y(53.6), view.Y(53.5));  // north is up
  // A kilometre east is as long as a kilometre north.
  const double km_north = 1000 / kMetresPerDegree;
  // A degree of longitude shrinks with the cosine of the latitude, so a kilometre east takes about
  // 1 / 0.594 = 1.68 times as many degrees here.
  const double km_east = km_north / std::cos(53.55 * 3.14159265358979323846 / 180);
  EXPECT_NEAR(view.X(10.0 + km_east) - view.X(10.0), view.Y(53.55) - view.Y(53.55 + km_north), 1e-9);
  EXPECT_NEAR(view.metres_per_pixel() * (view.Y(53.55) - view.Y(53.55 + km_north)), 1000, 1e-6);
  EXPECT_NEAR(view.Longitude(view.X(10.05)), 10.05, 1e-12);
  EXPECT_NEAR(view.Latitude(view.Y(53.52)), 53.52, 1e-12);
  // The wider span fills its side but for the border.
  const double used = view.X(10.1) - view.X(9.9);
  // Here the height decides: 0.2 degrees east are as long as about 0.119 degrees north, and 600 /
  // 0.1 is less than 800 / 0.119. So used_north is 600 / 1.1, about 545.5.
  const double used_north = view.Y(53.5) - view.Y(53.6);
  EXPECT_TRUE(std::fabs(used - 800 / 1.1) < 1e-6 || std::fabs(used_north - 600 / 1.1) < 1e-6)
      << used << " " << used_north;
}

TEST(MapViewTest, APointOrNothingGetsTheNarrowestSpan) {
  GeoExtent point;
  point.Add(9.95, 53.55);
  const MapView around_point(point, 0, 0, 400, 400);
  EXPECT_DOUBLE_EQ(around_point.X(9.95), 200);
  EXPECT_DOUBLE_EQ(around_point.Y(53.55), 200);
  // Half the narrowest span takes half of the 400 pixels, so that span fills the height without a
  // border.
  EXPECT_NEAR(around_point.Y(53.55) - around_point.Y(53.55 + MapView::kNarrowestSpanDegrees / 2), 200, 1e-6);
  const MapView around_nothing(GeoExtent{}, 0, 0, 400, 300);
  EXPECT_DOUBLE_EQ(around_nothing.X(0), 200);
  EXPECT_DOUBLE_EQ(around_nothing.Y(0), 150);
}

}  // namespace
}  // namespace daviderez
