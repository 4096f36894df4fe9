/*
 * Feeds short made-up drives to the finder and checks which stretches it keeps, how long they are
 * and what it notes about them. A drive is a list of Step values; Holes() numbers them as log
 * lines from 1, runs them through Add, Finish and TakeHoles, and returns the result. The positions
 * lie on one meridian, so expected lengths are whole multiples of one 0.001 degree step, within a
 * small tolerance.
 */
#include "daviderez/core/coverage_holes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "daviderez/core/track_conversion.h"

namespace daviderez {
namespace {

// A drawn record on the meridian 10 E: 'L' lowest class, 'g' another; `at`
// in thousandths of a degree north of 53 N (111.18 m each), none: no
// position.
struct Step {
  // Holes() tests only for 'L', so a record with another letter ends a stretch.
  char kind;
  std::optional<int> at;
  std::optional<int32_t> value = std::nullopt;
};

GeoPosition North(int thousandths) { return {10.0, 53.0 + thousandths / 1000.0}; }

std::vector<CoverageHole> Holes(const std::vector<Step>& steps, double threshold) {
  CoverageHoleFinder finder(threshold);
  int64_t line = 0;
  std::vector<std::string> times;
  times.reserve(steps.size());
  for (const Step& step : steps) {
    ++line;
    times.push_back("t" + std::to_string(line));
    std::optional<GeoPosition> position;
    if (step.at) position = North(*step.at);
    finder.Add({line, step.kind == 'L', position, step.value, times.back()});
  }
  finder.Finish();
  return finder.TakeHoles();
}

// One hole as a case expects it: its log lines and length in steps of
// 0.001 degree.
struct Expected {
  int64_t first_line, last_line;
  int steps;
};

// Three records at 0, 1 and 2 make two steps, 222.36 m, which passes a threshold of 200; a single
// step, 111.18 m, passes neither 150 nor 200.
TEST(CoverageHoleFinderTest, StretchesOfTheLowestClassLongerThanTheThreshold) {
  const double step = TrackDistanceMetres(North(0), North(1));  // 111.18 m
  struct Case {
    const char* name;
    std::vector<Step> steps;
    double threshold;
    std::vector<Expected> holes;
  } cases[] = {
      {"a hole at the start of the log",
       {{'L', 0}, {'L', 1}, {'L', 2}, {'g', 3}, {'g', 4}}, 200, {{1, 3, 2}}},
      {"a hole at the end of the log",
       {{'g', 0}, {'g', 1}, {'L', 2}, {'L', 3}, {'L', 4}}, 200, {{3, 5, 2}}},
      {"the whole log is one hole", {{'L', 0}, {'L', 1}, {'L', 2}, {'L', 3}}, 200, {{1, 4, 3}}},
      {"too short", {{'g', 0}, {'L', 1}, {'L', 2}, {'g', 3}}, 200, {}},
      {"one record has no length", {{'L', 5}}, 0, {}},
      {"a record without a position adds nothing and breaks nothing",
       {{'L', 0}, {'L', std::nullopt}, {'L', 1}, {'L', 2}, {'g', 3}}, 200, {{1, 4, 2}}},
      {"a stretch that starts without a position is measured from its first",
       {{'L', std::nullopt}, {'L', 0}, {'L', 2}, {'g', 3}}, 200, {{1, 3, 2}}},
      {"another class ends a stretch",
       {{'L', 0}, {'L', 1}, {'g', 2}, {'L', 3}, {'L', 4}, {'L', 5}}, 150, {{4, 6, 2}}},
      {"longest first, then in log order",
       {{'L', 0}, {'L', 2}, {'g', 3}, {'L', 4}, {'L', 7}, {'g', 8}, {'L', 9}, {'L', 11}},
       150, {{4, 5, 3}, {1, 2, 2}, {7, 8, 2}}},
      {"driving back and forth counts every way",
       {{'L', 0}, {'L', 1}, {'L', 0}, {'g', 0}}, 200, {{1, 3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CoverageHole> holes = Holes(c.steps, c.threshold);
    ASSERT_EQ(holes.size(), c.holes.size());
    for (size_t i = 0; i < holes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(holes[i].first_line, c.holes[i].first_line);
      EXPECT_EQ(holes[i].last_line, c.holes[i].last_line);
      // Every step is one line, so a stretch has no gaps in its line numbers and the record count
      // follows from its ends, with or without positions.
      EXPECT_EQ(holes[i].records, c.holes[i].last_line - c.holes[i].first_line + 1);
      EXPECT_NEAR(holes[i].metres, c.holes[i].steps * step, 1e-6);
      EXPECT_EQ(holes[i].start_time, "t" + std::to_string(c.holes[i].first_line));
      EXPECT_EQ(holes[i].end_time, "t" + std::to_string(c.holes[i].last_line));
    }
  }
}

// A stretch of exactly the threshold is dropped, and lowering the threshold by 1e-9 m lets it
// through. The 'g' record before it adds no leg.
TEST(CoverageHoleFinderTest, ExactlyAtTheThresholdIsNoHole) {
  const double length = TrackDistanceMetres(North(0), North(2));
  const std::vector<Step> steps = {{'g', 0}, {'L', 0}, {'L', 2}, {'g', 3}};
  EXPECT_TRUE(Holes(steps, length).empty());
  ASSERT_EQ(Holes(steps, length - 1e-9).size(), 1u);
  EXPECT_DOUBLE_EQ(Holes(steps, length - 1e-9)[0].metres, length);
}

// The drive turns back from 3 to 2 before it reaches 4, and the worst value, 97, belongs to a
// record that is neither first nor last.
TEST(CoverageHoleFinderTest, EndsExtentAndWorstValue) {
  // Values: the largest is the worst; records without one (another
  // network's, no number) leave it alone.
  const std::vector<CoverageHole> holes =
      Holes({{'g', 0, 60}, {'L', 1, 85}, {'L', 3, std::nullopt}, {'L', 2, 97}, {'L', 4, 81}, {'g', 5, 60}}, 200);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].start, North(1));
  EXPECT_EQ(holes[0].end, North(4));
  EXPECT_DOUBLE_EQ(holes[0].extent.south, North(1).latitude);
  EXPECT_DOUBLE_EQ(holes[0].extent.north, North(4).latitude);
  EXPECT_EQ(holes[0].worst_value, 97);

  const std::vector<CoverageHole> valueless = Holes({{'L', 0}, {'L', 3}}, 200);
  ASSERT_EQ(valueless.size(), 1u);
  EXPECT_FALSE(valueless[0].worst_value.has_value());
}

}  // namespace
}  // namespace daviderez
