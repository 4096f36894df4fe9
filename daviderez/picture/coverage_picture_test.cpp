// The coverage picture: a small drive drawn by the real command line and
// compared with its golden picture within a small pixel tolerance; where
// dots land and in which colour; sizes at the edges of the range; saving.
//
// DAVIDEREZ_REBUILD_GOLDEN=1 writes the golden picture anew from the
// program instead of comparing (look at it before committing it).

#include "daviderez/picture/coverage_picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/core/testing/child_process.h"
#include "common/core/testing/temp_folder.h"
#include "daviderez/picture/testing/lost_points.h"

namespace daviderez {
namespace {

namespace fs = std::filesystem;
using common::Status;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// Runs daviderez with `args` in `folder`, its output thrown away; the exit
// code, or common::testing::kChildTimedOut after a minute.
int RunDaviderez(std::vector<std::string> args, const fs::path& folder) {
  args.insert(args.begin(), DAVIDEREZ_PATH);
  const common::testing::Child child = common::testing::StartChild(args, folder, false);
  return common::testing::WaitForChild(child, std::chrono::steady_clock::now() + std::chrono::minutes(1));
}

// Pixels whose colour differs by more than `threshold` in any channel.
int DifferingPixels(const QImage& a, const QImage& b, int threshold) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > threshold || std::abs(qGreen(p) - qGreen(q)) > threshold ||
          std::abs(qBlue(p) - qBlue(q)) > threshold)
        ++count;
    }
  return count;
}

TEST(CoveragePictureTest, SmallDriveMatchesItsGoldenPicture) {
  const fs::path data = fs::path(DAVIDEREZ_TEST_DATA);
  const fs::path golden = data / "small-drive.log~picture.png";
  TempFolder folder;
  fs::copy_file(data / "small-drive.log", folder.path() / "small-drive.log");
  ASSERT_EQ(RunDaviderez({"track", "--source", "small-drive.log", "--picture", "coverage.png",
                          "--picture-size", "800x600"},
                         folder.path()),
            0);
  QImage drawn(QString::fromStdString(folder.File("coverage.png")), "PNG");
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.size(), QSize(800, 600));
  if (std::getenv("DAVIDEREZ_REBUILD_GOLDEN") != nullptr) {
    fs::copy_file(folder.File("coverage.png"), golden, fs::copy_options::overwrite_existing);
    std::printf("wrote %s\n", golden.c_str());
    return;
  }
  QImage expected(QString::fromStdString(golden.string()), "PNG");
  ASSERT_FALSE(expected.isNull()) << "no golden picture " << golden;
  ASSERT_EQ(drawn.size(), expected.size());
  // Text may be smoothed a little differently elsewhere; a dot recoloured
  // is some 20 pixels, one moved twice that.
  const int differing = DifferingPixels(drawn.convertToFormat(QImage::Format_RGB32),
                                        expected.convertToFormat(QImage::Format_RGB32), 48);
  if (differing > 10) {
    const std::string kept = (fs::temp_directory_path() / "small-drive-picture-drawn.png").string();
    fs::copy_file(folder.File("coverage.png"), kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << differing << " pixels differ from " << golden << "; the picture drawn is " << kept;
  }
}

// Where a colour's pixels lie inside the map (the grey rectangle): their
// centre, relative to the map's, in pixels.
struct Spot {
  int pixels = 0;
  double x = 0, y = 0;
};

Spot SpotOf(const QImage& image, QRgb colour, QRect& map) {
  // The map: long runs of its grey and grid lines (smoothed text holds
  // these greys too, in short runs).
  const QRgb background = 0xFF9C9C9C, grid = 0xFFC6C6C6;
  map = QRect();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0, run = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      run = pixel == background || pixel == grid ? run + 1 : 0;
      if (run >= 30) map |= QRect(x - run + 1, y, run, 1);
    }
  Spot spot;
  for (int y = map.top(); y <= map.bottom(); ++y)
    for (int x = map.left(); x <= map.right(); ++x)
      if (image.pixel(x, y) == colour) {
        ++spot.pixels;
        spot.x += x;
        spot.y += y;
      }
  if (spot.pixels > 0) {
    spot.x = spot.x / spot.pixels - (map.left() + map.right()) / 2.0;
    spot.y = spot.y / spot.pixels - (map.top() + map.bottom()) / 2.0;
  }
  return spot;
}

QImage Draw(const CoveragePoints& points, PictureSize size = {800, 600}) {
  TrackRunSummary summary;
  summary.log_path = "./trace_covsm.log";
  const common::StatusOr<QImage> image = DrawCoveragePicture(points, summary, size);
  EXPECT_TRUE(image.ok()) << image.status().message();
  return image.ok() ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

TEST(CoveragePictureTest, DotsLandNorthUpEastRightInTheirColours) {
  // Red in the south-west, blue in the north-east, green in the middle,
  // cyan in the north-west: the extent's corners.
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  points.Add("9,90", "53,50", 7, 1);
  points.Add("10,10", "53,60", 3, 3);
  points.Add("10,00", "53,55", 5, 2);
  points.Add("9,90", "53,60", 4, 9);
  QRect map;
  const QImage image = Draw(points);
  const Spot red = SpotOf(image, 0xFFFF0000, map);
  const Spot blue = SpotOf(image, 0xFF0000FF, map);
  const Spot green = SpotOf(image, 0xFF00FF00, map);
  const Spot cyan = SpotOf(image, 0xFF00FFFF, map);
  ASSERT_GT(map.width(), 300);
  ASSERT_GE(red.pixels, 8);
  ASSERT_EQ(blue.pixels, red.pixels);
  ASSERT_EQ(green.pixels, red.pixels);
  ASSERT_EQ(cyan.pixels, red.pixels);
  EXPECT_NEAR(green.x, 0, 1.0);
  EXPECT_NEAR(green.y, 0, 1.0);
  EXPECT_LT(red.x, -50);
  EXPECT_GT(red.y, 50);
  EXPECT_GT(blue.x, 50);
  EXPECT_LT(blue.y, -50);
  EXPECT_NEAR(cyan.x, red.x, 1.0);
  EXPECT_NEAR(cyan.y, blue.y, 1.0);
  // Opposite corners lie symmetric about the middle.
  EXPECT_NEAR(red.x, -blue.x, 1.0);
  EXPECT_NEAR(red.y, -blue.y, 1.0);
}

TEST(CoveragePictureTest, NothingPlacedLeavesTheMapEmpty) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  points.Add("not", "a number", 2, 1);
  QRect map;
  const QImage image = Draw(points);
  EXPECT_EQ(SpotOf(image, 0xFFFF0000, map).pixels, 0);
  EXPECT_GT(map.width(), 300);
}

// Dots that could not be kept (their spill folder lies under a regular
// file, which root cannot get round) give no picture but the reason.
TEST(CoveragePictureTest, DotsLostToAFailedSpillGiveTheErrorNotAPicture) {
  TempFolder folder;
  const std::unique_ptr<CoveragePoints> points = daviderez::testing::PointsLostToAFailedSpill(folder);
  ASSERT_FALSE(points->status().ok());
  const common::StatusOr<QImage> image = DrawCoveragePicture(*points, TrackRunSummary{}, PictureSize{});
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.status().message(), points->status().message());
  EXPECT_NE(image.status().message().find(folder.File("file") + "/spill"), std::string::npos);
}

TEST(CoveragePictureTest, SizesAtTheEdgesOfTheRange) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  points.Add("9,9", "53,5", 1, 1);
  for (PictureSize size : {kSmallestPicture, PictureSize{}, PictureSize{3000, 400}, PictureSize{400, 2000}}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    const QImage image = Draw(points, size);
    EXPECT_EQ(image.size(), QSize(size.width, size.height));
    QRect map;
    EXPECT_GT(SpotOf(image, 0xFFFF0000, map).pixels, 8);
  }
}

TEST(CoveragePictureTest, SavingReplacesWholeOrNamesTheFile) {
  TempFolder folder;
  QImage image(400, 300, QImage::Format_RGB888);
  image.fill(Qt::red);
  const std::string path = folder.File("picture.png");
  WriteBytes(path, "old");
  ASSERT_TRUE(SaveCoveragePicture(image, path).ok());
  QImage saved(QString::fromStdString(path), "PNG");
  EXPECT_EQ(saved.size(), QSize(400, 300));
  EXPECT_EQ(saved.pixel(10, 10), 0xFFFF0000);

  WriteBytes(folder.File("file"), "x");
  Status s = SaveCoveragePicture(image, folder.File("file") + "/picture.png");
  EXPECT_EQ(s.message(),
            "Cannot write file " + folder.File("file") + "/picture.png: " + common::ErrnoText(ENOTDIR));
  EXPECT_EQ(ReadBytes(folder.File("file")), "x");
}

// The file holds what its name says: PNG, or JPEG for .jpg and .jpeg; any
// other ending is refused and nothing is written.
TEST(CoveragePictureTest, SavesTheFormatItsNameSays) {
  TempFolder folder;
  QImage image(400, 300, QImage::Format_RGB888);
  image.fill(Qt::red);
  struct Case {
    const char* name;
    std::string signature;  // the first bytes of the format
  } cases[] = {
      {"cov.png", "\x89PNG\r\n"},
      {"cov.jpg", "\xFF\xD8\xFF"},
      {"cov.JPEG", "\xFF\xD8\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    ASSERT_TRUE(SaveCoveragePicture(image, path).ok());
    EXPECT_EQ(ReadBytes(path).substr(0, c.signature.size()), c.signature);
    QImage saved(QString::fromStdString(path));
    EXPECT_EQ(saved.size(), QSize(400, 300));
  }
  const std::string gif = folder.File("cov.gif");
  EXPECT_FALSE(SaveCoveragePicture(image, gif).ok());
  EXPECT_FALSE(std::filesystem::exists(gif));
}

}  // namespace
}  // namespace daviderez
