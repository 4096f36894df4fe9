/*
 * Checks the clock as one running sequence, since a stamp depends on the date observed and on the
 * times before it, then the two text parsers on their own.
 */
#include "daviderez/core/drive_points.h"

#include <gtest/gtest.h>

namespace daviderez {
namespace {

TEST(DriveClock, DatesTimesAndMidnight) {
  DriveClock clock;
  EXPECT_EQ(clock.Stamp("08:15:00"), "") << "no date seen yet";
  clock.Observe("2026-03-04");
  EXPECT_EQ(clock.Stamp("23:59:58"), "2026-03-04T23:59:58");
  EXPECT_EQ(clock.Stamp("23:59:59.5"), "2026-03-04T23:59:59.5");
  EXPECT_EQ(clock.Stamp("00:00:01"), "2026-03-05T00:00:01");
  // 86400 seconds for the day passed plus 1 for 00:00:01.
  EXPECT_DOUBLE_EQ(*clock.last_seconds(), 86401);
  EXPECT_EQ(clock.Stamp("E9,9"), "");
  // A newly observed date starts the day count afresh: the midnight passed above no longer shifts
  // the stamp.
  clock.Observe("2026-02-28");
  EXPECT_EQ(clock.Stamp("12:00:00"), "2026-02-28T12:00:00");
  EXPECT_EQ(clock.Stamp("11:00:00"), "2026-03-01T11:00:00");
}

TEST(DriveClock, RefusesTextsThatAreNoDateOrTime) {
  for (const char* text : {"2026-13-01", "2026-02-30", "2026-3-04", "26-03-04x", ""})
    EXPECT_FALSE(DaysOfIsoDate(text)) << text;
  for (const char* text : {"24:00:00", "8:15:00", "08:61:00", "08:15:00,5", "08:15", "08:15:00."})
    EXPECT_FALSE(SecondsOfTimeText(text)) << text;
  EXPECT_EQ(*DaysOfIsoDate("1970-01-02"), 1);
  EXPECT_DOUBLE_EQ(*SecondsOfTimeText("01:02:03.25"), 3723.25);
}

}  // namespace
}  // namespace daviderez
