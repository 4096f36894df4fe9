/*
 * Checks the split of day counts into calendar fields against a table of fixed values, so neither
 * the clock nor the time zone matters.
 */
#include "relay/core/local_time.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(LocalTimeTest, SplitsDayCountsIntoCalendarFields) {
  struct Case {
    const char* name;
    LocalDays days;
    LocalDateTime expected;
  };
  // 86399/86400 has no exact binary form, so that case depends on the rounding to milliseconds.
  const Case cases[] = {
      {"day zero", 0.0, {1899, 12, 30, 0, 0, 0}},
      {"noon is not 11:59:59", 45292.5, {2024, 1, 1, 12, 0, 0}},
      {"last second of a day", 45292.0 + 86399.0 / kSecondsPerDay, {2024, 1, 1, 23, 59, 59}},
      {"leap day", 45351.25, {2024, 2, 29, 6, 0, 0}},
      {"before day zero", -0.75, {1899, 12, 29, 6, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalDateTime t = SplitLocalDays(c.days);
    // LocalDateTime has no operator==, so ties compare all six fields at once.
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                       c.expected.minute, c.expected.second));
  }
}

}  // namespace
}  // namespace relay
