// The report's pictures: the coverage picture as PNG, and the copy on which
// each hole is ringed where its dots are drawn.

#include "daviderez/picture/report_pictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>

#include "common/core/testing/temp_folder.h"
#include "daviderez/picture/coverage_picture.h"
#include "daviderez/picture/testing/lost_points.h"

namespace daviderez {
namespace {

using common::Status;
using common::testing::TempFolder;

// Pixels of the rings' orange and where their middle lies.
struct Orange {
  int pixels = 0;
  double x = 0, y = 0;
};

Orange OrangeIn(const QImage& image) {
  Orange orange;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 140, 0)) {
        ++orange.pixels;
        orange.x += x;
        orange.y += y;
      }
  if (orange.pixels > 0) {
    orange.x /= orange.pixels;
    orange.y /= orange.pixels;
  }
  return orange;
}

QImage Decoded(const std::string& png) {
  return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")
      .convertToFormat(QImage::Format_RGB32);
}

TEST(ReportPicturesTest, HolesAreRingedWhereTheirDotsAre) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  // A drive from the south-west corner to the north-east one; the hole is
  // the three dots in the north-east.
  points.Add("9,90", "53,50", 5, 3);
  points.Add("10,00", "53,55", 5, 3);
  points.Add("10,08", "53,58", 1, 5);
  points.Add("10,09", "53,59", 1, 5);
  points.Add("10,10", "53,60", 1, 5);
  CoverageHole hole;
  for (double lon : {10.08, 10.09, 10.10}) hole.extent.Add(lon, lon - 10.08 + 53.58);
  TrackRunSummary summary;
  summary.log_path = "./trace_covsm.log";

  CoverageReportPainter painter;
  const common::StatusOr<ReportPictures> pictures = painter.Paint(points, summary, {hole}, {800, 600});
  ASSERT_TRUE(pictures.ok()) << pictures.status().message();
  const QImage coverage = Decoded(pictures->coverage);
  const QImage holes = Decoded(pictures->holes);
  ASSERT_EQ(coverage.size(), QSize(800, 600));
  ASSERT_EQ(holes.size(), QSize(800, 600));
  EXPECT_EQ(OrangeIn(coverage).pixels, 0);

  // The ring's middle (pulled a little up and right by its number) is at
  // the hole's middle, in the geometry of the report's picture, whose map
  // takes the room of the footer it leaves out.
  const MapView view = CoverageMapView(points, {800, 600}, kReportFooter);
  EXPECT_GT(view.Y(53.50) - CoverageMapView(points, {800, 600}).Y(53.50), 5);
  const Orange ring = OrangeIn(holes);
  ASSERT_GT(ring.pixels, 50);
  EXPECT_NEAR(ring.x, view.X(10.09), 20);
  EXPECT_NEAR(ring.y, view.Y(53.59), 20);
  EXPECT_GT(std::hypot(ring.x - view.X(9.90), ring.y - view.Y(53.50)), 200);
}

TEST(ReportPicturesTest, NoHoleNoSecondPicture) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  points.Add("9,90", "53,50", 5, 3);
  TrackRunSummary summary;
  CoverageReportPainter painter;
  const common::StatusOr<ReportPictures> pictures = painter.Paint(points, summary, {}, {400, 300});
  ASSERT_TRUE(pictures.ok()) << pictures.status().message();
  EXPECT_EQ(Decoded(pictures->coverage).size(), QSize(400, 300));
  EXPECT_TRUE(pictures->holes.empty());
}

// Dots lost to a failed spill (its folder under a regular file): no
// picture is painted, and the painter gives the spill's reason.
TEST(ReportPicturesTest, LostDotsPaintNothingAndGiveTheReason) {
  TempFolder folder;
  const std::unique_ptr<CoveragePoints> points = testing::PointsLostToAFailedSpill(folder);
  ASSERT_FALSE(points->status().ok());
  CoverageReportPainter painter;
  const common::StatusOr<ReportPictures> painted = painter.Paint(*points, TrackRunSummary{}, {}, {400, 300});
  ASSERT_FALSE(painted.ok());
  EXPECT_EQ(painted.status().message(), points->status().message());
}

TEST(ReportPicturesTest, PngBytesOrWhyThereAreNone) {
  QImage dot(1, 1, QImage::Format_RGB888);
  dot.fill(Qt::red);
  const common::StatusOr<std::string> png = PngBytes(dot);
  ASSERT_TRUE(png.ok()) << png.status().message();
  EXPECT_TRUE(png->starts_with("\x89PNG\r\n"));
  EXPECT_EQ(Decoded(*png).pixel(0, 0), qRgb(255, 0, 0));

  const common::StatusOr<std::string> none = PngBytes(QImage());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.status().kind(), Status::Kind::kIoError);
  EXPECT_EQ(none.status().message(), "the picture could not be encoded as PNG");
}

}  // namespace
}  // namespace daviderez
