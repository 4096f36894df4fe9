/*
 * Converts between the system clock, a day count and calendar fields. Both directions count from
 * 1899-12-30, so a value from one can be split by the other.
 */
#include "relay/core/local_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace relay {
namespace {

// Day number of 1970-01-01 in this count.
constexpr double kUnixEpochDays = 25569.0;

}  // namespace

LocalDays LocalNowDays() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // Whole seconds serve only to look up the zone offset; the fraction of a second comes from `now`
  // itself.
  const std::time_t whole_seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  // tm_gmtoff carries the zone offset including daylight saving time.
  const double seconds =
      duration<double>(now.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff);
  // 1704067200 seconds give 19723 days, plus 25569 is 45292.
  return kUnixEpochDays + seconds / kSecondsPerDay;
}

LocalDateTime SplitLocalDays(LocalDays days) {
  using namespace std::chrono;
  constexpr long long kMillisecondsPerDay = 86'400'000;
  const long long total_ms = std::llround(days * static_cast<double>(kMillisecondsPerDay));
  long long whole_days = total_ms / kMillisecondsPerDay;
  long long ms_of_day = total_ms % kMillisecondsPerDay;
  // Division truncates toward zero: -0.75 gives day 0 and -64,800,000 ms, which becomes day -1 and
  // 21,600,000 ms, 06:00 on 1899-12-29.
  if (ms_of_day < 0) {  // before 1899-12-30: the fraction still counts forward
    ms_of_day += kMillisecondsPerDay;
    --whole_days;
  }
  const year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{whole_days}};
  const long long second_of_day = ms_of_day / 1000;
  LocalDateTime result;
  result.year = static_cast<int>(date.year());
  result.month = static_cast<int>(static_cast<unsigned>(date.month()));
  result.day = static_cast<int>(static_cast<unsigned>(date.day()));
  result.hour = static_cast<int>(second_of_day / 3600);
  result.minute = static_cast<int>(second_of_day / 60 % 60);
  result.second = static_cast<int>(second_of_day % 60);
  return result;
}

}  // namespace relay
