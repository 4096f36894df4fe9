#pragma once
// Local date and time as a count of days, the form in which the receiver
// keeps the moment of its last fix.

#include <functional>

namespace relay {

// Local wall-clock time as days since 1899-12-30 00:00 local time; the
// fraction is the time of day (0.5 is noon). 2024-01-01 00:00 is 45292.0.
using LocalDays = double;

// A source of the current local time; tests pass a fixed or stepping one.
using LocalClock = std::function<LocalDays()>;

inline constexpr double kSecondsPerDay = 86400.0;

// The current local time of the process's time zone, from the system clock.
LocalDays LocalNowDays();

// A local time cut into calendar fields, to the whole second (rounded to the
// nearest millisecond first, so 45292.5 reads 12:00:00 and not 11:59:59).
struct LocalDateTime {
  int year = 1899, month = 12, day = 30;  // the Gregorian calendar
  int hour = 0, minute = 0, second = 0;   // 24-hour clock
};
LocalDateTime SplitLocalDays(LocalDays days);

}  // namespace relay
