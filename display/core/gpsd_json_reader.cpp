/*
 * Turns lines of gpsd's JSON protocol into the same text fields that the relay's position lines
 * carry. ReadLine parses one line, picks a branch by its "class" and returns what kind of news it
 * held. Position and satellite count arrive in separate objects, so the reader keeps a record and
 * the last count between calls and joins them whichever comes first.
 */
#include "display/core/gpsd_json_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/core/number_text.h"

namespace display {
namespace {

using Json = nlohmann::json;

// In metres per second; times 3.6 this keeps the speed text to six digits (360000).
constexpr double kMaxSpeed_mps = 100000;
constexpr int64_t kMaxSatellites = 999;

// The member `key` of `object` when it is a number, finite and in
// [min, max].
std::optional<double> NumberIn(const Json& object, const char* key, double min, double max) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  // NaN compares false with both bounds, so the range test alone would let it through. The bounds
  // themselves are accepted.
  if (!std::isfinite(value) || value < min || value > max) return std::nullopt;
  return value;
}

// "E8.12345": the relay's form of a position field.
std::string PositionField(std::optional<double> degrees, char positive, char negative) {
  if (!degrees) return "";
  // The sign moves into the letter: 51.484372 gives "N51.48437", -0.5 as a latitude gives
  // "S0.50000", and zero takes the positive letter.
  return (*degrees < 0 ? negative : positive) + common::FormatFixed(std::fabs(*degrees), 5);
}

// "hhmmss" of an ISO 8601 time ("2015-04-23T09:00:05.000Z"), or of seconds
// since 1970; "" for anything else.
std::string UtcTime(const Json& tpv) {
  const auto found = tpv.find("time");
  if (found == tpv.end()) return "";
  if (found->is_string()) {
    const std::string& text = found->get_ref<const std::string&>();
    const size_t t = text.find('T');
    // The 'T' and the eight characters of "hh:mm:ss" must all be there, or the fixed positions
    // read below would lie outside the text. The date, fraction and zone are not looked at.
    if (t == std::string::npos || text.size() < t + 9) return "";
    const std::string_view clock = std::string_view(text).substr(t + 1, 8);
    if (clock[2] != ':' || clock[5] != ':') return "";
    std::string hhmmss;
    for (std::string_view part : {clock.substr(0, 2), clock.substr(3, 2), clock.substr(6, 2)}) {
      if (!common::AllDigits(part)) return "";
      hhmmss += part;
    }
    return hhmmss;
  }
  // The upper bound keeps the cast to uint64_t below in range. For example 1429784488 leaves 37288
  // seconds of the day, which gives "102128".
  const std::optional<double> seconds = NumberIn(tpv, "time", 0, 1e15);
  if (!seconds) return "";
  // Unsigned (the time is at least 0), so hours, minutes and seconds are
  // known to take two digits each.
  const auto of_day = static_cast<uint64_t>(std::floor(*seconds)) % 86400;
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(of_day / 3600),
                static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60));
  return text;
}

// Satellites in use of a SKY object, as text; nullopt when it has no count.
std::optional<std::string> SatellitesInUse(const Json& sky) {
  // An integer uSat decides alone: when it is out of range the satellites array is not tried
  // instead. Without an integer uSat the array is counted.
  if (const auto used = sky.find("uSat");
      used != sky.end() && used->is_number_integer()) {
    const int64_t count = used->get<int64_t>();
    // An unsigned value too large for int64_t turns negative in the conversion and is refused by
    // the lower bound.
    if (count >= 0 && count <= kMaxSatellites) return std::to_string(count);
    return std::nullopt;
  }
  const auto satellites = sky.find("satellites");
  if (satellites == sky.end() || !satellites->is_array()) return std::nullopt;
  int count = 0;
  for (const Json& satellite : *satellites) {
    if (!satellite.is_object()) continue;
    const auto used = satellite.find("used");
    if (used != satellite.end() && used->is_boolean() && used->get<bool>()) ++count;
  }
  // An empty array is a count too, "0", unlike a missing one.
  return std::to_string(count);
}

}  // namespace

GpsdJsonReader::Report GpsdJsonReader::ReadLine(std::string_view line) {
  // With exceptions off, malformed text, including anything after the closing brace, yields a
  // discarded value that is no object and so takes the return below.
  const Json object = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return Report::kIgnored;  // also a line that is no JSON
  const auto found_class = object.find("class");
  if (found_class == object.end() || !found_class->is_string()) return Report::kIgnored;
  const std::string& kind = found_class->get_ref<const std::string&>();

  if (kind == "VERSION") {
    record_ = relay_link::Record();
    return Report::kVersion;
  }
  if (kind == "SKY") {
    std::optional<std::string> satellites = SatellitesInUse(object);
    if (!satellites) return Report::kIgnored;
    satellites_ = std::move(*satellites);
    // The count enters the record at once only if that holds a position; otherwise it waits in
    // satellites_ for the next TPV with a fix.
    if (relay_link::IsPositionCode(record_.code)) record_.satellites = satellites_;
    return Report::kSatellites;
  }
  if (kind == "TPV") {
    const auto mode = object.find("mode");
    if (mode == object.end() || !mode->is_number_integer()) return Report::kIgnored;
    if (mode->get<int64_t>() < 2) {
      // Replaces every field, so no old position stays beside the no-fix code. satellites_ is left
      // alone for the next fix.
      record_ = {relay_link::kNoFixCode, "", "", "", "", "0"};
      return Report::kFix;
    }
    record_.code = relay_link::kFixCode;
    // From here each field is overwritten even when its member is missing or out of range; it then
    // becomes "" instead of keeping the previous report's value.
    record_.utc_time = UtcTime(object);
    record_.longitude = PositionField(NumberIn(object, "lon", -180, 180), 'E', 'W');
    record_.latitude = PositionField(NumberIn(object, "lat", -90, 90), 'N', 'S');
    const std::optional<double> speed = NumberIn(object, "speed", 0, kMaxSpeed_mps);
    // Metres per second to whole km/h: 3.1 becomes 11.16 and shows as "11".
    record_.speed_kmh = speed ? common::FormatFixed(static_cast<long double>(*speed) * 3.6L, 0) : "";
    record_.satellites = satellites_;
    return Report::kFix;
  }
  return Report::kIgnored;
}

}  // namespace display
