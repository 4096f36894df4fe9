/*
 * Builds a GGA and an RMC from a single SimulatedPosition result, so both carry the same time and
 * place. Time and date are cut from its ISO text, NmeaAngle formats the coordinates, and
 * WithChecksum completes each body before CR LF is added.
 */
#include "relay/core/simulated_sentences.h"

#include <cmath>
#include <cstdio>

#include "common/core/number_text.h"
#include "relay/core/fix_model.h"
#include "relay/core/nmea_sentence.h"

namespace relay {
namespace {

// Degrees as NMEA's "ddmm.mmmmm" (`degree_digits` 2) or "dddmm.mmmmm" (3)
// and the hemisphere letter, in whole units so no locale is involved.
std::string NmeaAngle(double degrees, int degree_digits, char positive, char negative) {
  constexpr long long kUnitsPerMinute = 100000;
  // Rounding the whole angle once, before splitting it, lets a carry reach the degrees, so the
  // minutes never read 60.00000. 53.55034 gives 321302040 units: 53 degrees and 3302040 left,
  // written 5333.02040.
  const long long units = std::llround(std::fabs(degrees) * 60 * kUnitsPerMinute);
  const long long whole = units / (60 * kUnitsPerMinute);
  const long long minutes = units % (60 * kUnitsPerMinute);
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld%02lld.%05lld,%c", degree_digits, whole,
                minutes / kUnitsPerMinute, minutes % kUnitsPerMinute,
                degrees < 0 ? negative : positive);
  return text;
}

}  // namespace

std::vector<std::string> SimulatedSentences(const SimulatedFix& fix, int64_t time_ms) {
  if (fix.satellites < 0 || fix.satellites > 99) return {};
  const PositionReport position = SimulatedPosition(fix, time_ms);
  // "2026-12-16T09:30:00.123Z": the time of day and date as NMEA writes them.
  const std::string& iso = position.time;
  // Hundredths are cut, not rounded: .129 gives .12, and .999 cannot spill into the next second.
  const std::string time = iso.substr(11, 2) + iso.substr(14, 2) + iso.substr(17, 2) + "." +
                           iso.substr(20, 2);
  const std::string date = iso.substr(8, 2) + iso.substr(5, 2) + iso.substr(2, 2);
  const std::string where =
      NmeaAngle(*position.lat, 2, 'N', 'S') + "," + NmeaAngle(*position.lon, 3, 'E', 'W');
  char count[8];
  std::snprintf(count, sizeof count, "%02d", fix.satellites);
  // Metres per second to knots: 36 gives 69.978.
  const std::string knots = common::FormatFixed(*position.speed * 3600 / 1852, 3);
  return {WithChecksum("GPGGA," + time + "," + where + ",1," + count + ",,,M,,M,,") + "\r\n",
          WithChecksum("GPRMC," + time + ",A," + where + "," + knots + ",," + date + ",,") + "\r\n"};
}

}  // namespace relay
