#include "relay/core/local_time.h"

#include <chrono>
#include <ctime>

namespace relay {
namespace {

// Day number of 1970-01-01 in this count.
constexpr double kUnixEpochDays = 25569.0;

}  // namespace

LocalDays LocalNowDays() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t whole_seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  // tm_gmtoff carries the zone offset including daylight saving time.
  const double seconds =
      duration<double>(now.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff);
  return kUnixEpochDays + seconds / kSecondsPerDay;
}

}  // namespace relay
