/*
 * Checks that dots are counted, placed and returned in order, with and without a spill file. Each
 * test gives CoveragePoints a path of its own inside a TempFolder, so leftover files would show
 * and a failure can be forced. AllOf gathers the chunks into one vector for comparison.
 */
#include "daviderez/core/coverage_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/testing/temp_folder.h"

namespace daviderez {
namespace {

using common::testing::TempFolder;
using common::testing::WriteBytes;

std::vector<CoveragePoint> AllOf(const CoveragePoints& points) {
  std::vector<CoveragePoint> all;
  common::Status s = points.ForEachChunk([&](std::span<const CoveragePoint> chunk) {
    // Copied here because the span may point into a buffer that the next chunk overwrites.
    all.insert(all.end(), chunk.begin(), chunk.end());
  });
  EXPECT_TRUE(s.ok()) << s.message();
  return all;
}

// The unplaced rows cover text that is no number, empty text, a second comma, both ranges and a
// number too large for a double.
TEST(CoveragePointsTest, CountsEveryDotAndPlacesThoseWithAPosition) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  struct Case {
    const char* lon;
    const char* lat;
    int colour_class;
    bool placed;
  } cases[] = {
      {"9,935168", "53,551168", 3, true},  {"10.1", "53.6", 3, true}, {"9.9", "53.5", 7, true},
      {"abc", "53.5", 1, false},           {"9.9", "", 1, false},     {"9,9,9", "53.5", 2, false},
      {"181", "53.5", 2, false},           {"9.9", "-90.5", 2, false}, {"1e999", "53.5", 2, false},
  };
  for (const Case& c : cases) points.Add(c.lon, c.lat, c.colour_class, 4);
  EXPECT_EQ(points.total(), 9);
  EXPECT_EQ(points.placed(), 3);
  EXPECT_EQ(points.unplaced(), 6);
  // Unplaced dots count here too: class 2 has four dots, none of them placed.
  EXPECT_EQ(points.class_counts(), (std::array<int64_t, 7>{2, 4, 2, 0, 0, 0, 1}));
  EXPECT_FALSE(points.extent().empty);
  EXPECT_DOUBLE_EQ(points.extent().west, 9.9);
  EXPECT_DOUBLE_EQ(points.extent().east, 10.1);
  EXPECT_DOUBLE_EQ(points.extent().south, 53.5);
  EXPECT_DOUBLE_EQ(points.extent().north, 53.6);
  std::vector<CoveragePoint> all = AllOf(points);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FLOAT_EQ(all[0].longitude, 9.935168f);
  EXPECT_FLOAT_EQ(all[0].latitude, 53.551168f);
  EXPECT_EQ(all[2].colour_class, 7);
  EXPECT_EQ(all[2].colour_code, 4);
  // Nothing was spilled for so few.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(CoveragePointsTest, ManyPointsComeBackInOrderFromTheSpill) {
  TempFolder folder;
  CoveragePoints points(folder.path().string());
  // 3 * 8192 + 17 = 24593 points: three full spills, with 17 points left in memory.
  const int count = static_cast<int>(CoveragePoints::kPointsInMemory) * 3 + 17;
  for (int i = 0; i < count; ++i)
    points.Add("10." + std::to_string(100000 + i), "53.5", 1 + i % 7, i % 10);
  // The spill file has no name in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  ASSERT_TRUE(points.status().ok());
  std::vector<CoveragePoint> all = AllOf(points);
  ASSERT_EQ(all.size(), static_cast<size_t>(count));
  // The picks include both sides of the spill: count - 18 = 24575 is the last point in the file,
  // and count - 1 the last in memory. Point 24575 must have class 1 + 5 = 6 and code 5.
  for (int i : {0, 1, count / 2, count - 18, count - 1}) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(all[i].longitude, std::stof("10." + std::to_string(100000 + i)));
    EXPECT_EQ(all[i].colour_class, 1 + i % 7);
    EXPECT_EQ(all[i].colour_code, i % 10);
  }
  // Reading twice gives the same.
  EXPECT_EQ(AllOf(points).size(), all.size());
}

TEST(CoveragePointsTest, SpillThatCannotBeMadeLosesPointsButNotCounts) {
  TempFolder folder;
  // A plain file stands where the folder should be, so creating anything below it fails with "Not
  // a directory".
  WriteBytes(folder.File("file"), "x");
  CoveragePoints points(folder.File("file"));
  // The 8192nd point triggers the failing spill; the 5 after it stay in memory, yet they must not
  // be visited either.
  const int count = static_cast<int>(CoveragePoints::kPointsInMemory) + 5;
  for (int i = 0; i < count; ++i) points.Add("10", "53", 2, 6);
  EXPECT_EQ(points.total(), count);
  EXPECT_EQ(points.class_counts()[1], count);
  EXPECT_EQ(points.status().message(),
            "Cannot create a temporary file in " + folder.File("file") + ": Not a directory");
  common::Status s = points.ForEachChunk([](std::span<const CoveragePoint>) { FAIL() << "no points expected"; });
  EXPECT_EQ(s.message(), points.status().message());
}

}  // namespace
}  // namespace daviderez
