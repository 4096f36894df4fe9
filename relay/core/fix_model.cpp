#include "relay/core/fix_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/core/number_text.h"
#include "relay/core/nmea_sentence.h"
#include "relay/core/relay_protocol.h"

namespace relay {
namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

// A number as a double; one past what a double holds ("1e400") is unknown.
std::optional<double> Number(std::string_view text) {
  const std::optional<long double> value = common::ParseDecimal(text, '.');
  if (!value || !(std::fabs(*value) <= std::numeric_limits<double>::max())) return std::nullopt;
  return static_cast<double>(*value);
}

std::optional<int> WholeNumber(std::string_view text) {
  const std::optional<int32_t> value = common::ParseInt32(text);
  if (!value) return std::nullopt;
  return *value;
}

// The field at `index`, empty when the sentence is shorter.
std::string_view Field(const std::vector<std::string_view>& fields, size_t index) {
  return index < fields.size() ? fields[index] : std::string_view();
}

// "hhmmss" or "hhmmss.sss" as milliseconds of the day.
std::optional<int64_t> TimeOfDay(std::string_view text) {
  if (text.size() < 6) return std::nullopt;
  for (size_t i = 0; i < 6; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const auto two = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  const int hours = two(0), minutes = two(2);
  const std::optional<double> seconds = Number(text.substr(4));
  if (hours > 23 || minutes > 59 || !seconds || *seconds < 0 || *seconds >= 61) return std::nullopt;
  return (hours * 3600 + minutes * 60) * int64_t{1000} + std::llround(*seconds * 1000);
}

// NMEA "ddmm.mmmm" (or "dddmm.mmmm") and its hemisphere letter as signed
// decimal degrees; nullopt when either is missing or out of range.
std::optional<double> Degrees(std::string_view value, std::string_view hemisphere,
                              char positive, char negative, double limit) {
  const std::optional<double> raw = Number(value);
  if (!raw || *raw < 0 || hemisphere.size() != 1) return std::nullopt;
  if (hemisphere[0] != positive && hemisphere[0] != negative) return std::nullopt;
  const double whole = std::trunc(*raw / 100);
  const double minutes = *raw - whole * 100;
  const double degrees = whole + minutes / 60;
  if (minutes >= 60 || degrees > limit) return std::nullopt;
  return hemisphere[0] == negative ? -degrees : degrees;
}

std::vector<std::string_view> SplitSentence(std::string_view sentence) {
  // "$" ... up to "*" or CR; the checksum was checked by the caller.
  std::string_view body = sentence.substr(1);
  body = body.substr(0, std::min(body.find('*'), body.find('\r')));
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t comma; (comma = body.find(',', start)) != std::string_view::npos; start = comma + 1) {
    fields.push_back(body.substr(start, comma - start));
  }
  fields.push_back(body.substr(start));
  return fields;
}

// The field of a timed sentence that holds its UTC time; npos for others.
size_t TimeField(std::string_view type) {
  if (type == "GGA" || type == "RMC" || type == "ZDA") return 1;
  if (type == "GLL") return 5;
  return std::string_view::npos;
}

// The unique PRN of satellite `number` as a talker numbers it. GSA's system
// id (NMEA 4.10: 1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou, 5 QZSS) overrides the
// talker when given. 0 for a number that fits no system.
int UniquePrn(std::string_view talker, int number, int system_id = 0) {
  if (number <= 0) return 0;
  if (system_id == 2 || talker == "GL") return number <= 32 ? number + 64 : number;
  if (system_id == 3 || talker == "GA") return number <= 36 ? number + 300 : number;
  if (system_id == 4 || talker == "GB" || talker == "BD") {
    if (number <= 63) return number + 400;
    return number > 200 && number <= 263 ? number + 200 : number;
  }
  if (system_id == 5 || talker == "QZ" || talker == "GQ") return number <= 10 ? number + 192 : number;
  // GPS and the combined talker: GPS 1-32, SBAS 33-64 (kept so, as the
  // gpsd daemon reports them), GLONASS 65-96, QZSS 193-202.
  return number;
}

}  // namespace

std::optional<GnssSatelliteId> SatelliteIdOf(int prn) {
  if (prn >= 1 && prn <= 32) return GnssSatelliteId{0, prn};
  // SBAS as NMEA numbers it (33 is PRN 120) or by its PRN.
  if (prn >= 33 && prn <= 64) return GnssSatelliteId{1, prn + 87};
  if (prn >= 120 && prn <= 158) return GnssSatelliteId{1, prn};
  if (prn >= 65 && prn <= 96) return GnssSatelliteId{6, prn - 64};
  if (prn >= 193 && prn <= 202) return GnssSatelliteId{5, prn - 192};
  if (prn >= 301 && prn <= 336) return GnssSatelliteId{2, prn - 300};
  if (prn >= 401 && prn <= 463) return GnssSatelliteId{3, prn - 400};
  return std::nullopt;
}

std::string IsoUtcTime(int64_t time_ms) {
  using namespace std::chrono;
  const int64_t day = time_ms >= 0 ? time_ms / kMsPerDay : (time_ms - kMsPerDay + 1) / kMsPerDay;
  const int64_t ms = time_ms - day * kMsPerDay;
  const year_month_day date{sys_days{days{day}}};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
  return text;
}

std::vector<CycleReport> FixModel::ReadSentence(std::string_view sentence) {
  std::vector<CycleReport> reports;
  if (sentence.size() < 6 || sentence[0] != '$' || HasChecksumMismatch(sentence)) return reports;
  const std::vector<std::string_view> fields = SplitSentence(sentence);
  const std::string_view address = fields[0];
  if (address.size() != 5 || address[0] == 'P') return reports;  // proprietary or damaged
  const std::string_view talker = address.substr(0, 2);
  const std::string_view type = address.substr(2);

  std::optional<int64_t> time_ms;
  if (const size_t at = TimeField(type); at != std::string_view::npos) {
    time_ms = TimeOfDay(Field(fields, at));
  }
  if (time_ms && cycle_.time_ms != time_ms) {
    // A new second: the cycle before is complete, and its last timed
    // sentence is the one to expect at the end of the next.
    if (cycle_.time_ms && !cycle_.reported) reports.push_back(CloseCycle());
    if (cycle_.time_ms) end_type_ = cycle_.last_timed_type;
    StartCycle(*time_ms);
  }
  ReadFields(talker, type, fields);
  if (time_ms) {
    cycle_.last_timed_type = type;
    if (type == end_type_ && !cycle_.reported) reports.push_back(CloseCycle());
  }
  return reports;
}

void FixModel::StartCycle(int64_t time_ms) {
  cycle_ = CycleState{};
  cycle_.time_ms = time_ms;
}

void FixModel::ReadFields(std::string_view talker, std::string_view type,
                          const std::vector<std::string_view>& fields) {
  if (type == "GGA") {
    ReadGga(fields);
  } else if (type == "RMC") {
    ReadRmc(fields);
  } else if (type == "GLL") {
    ReadGll(fields);
  } else if (type == "ZDA") {
    ReadZda(fields);
  } else if (type == "GSA") {
    ReadGsa(talker, fields);
  } else if (type == "GSV") {
    ReadGsv(talker, fields);
  } else if (type == "GST") {
    ReadGst(fields);
  }
}

void FixModel::ReadGst(const std::vector<std::string_view>& f) {
  // Statistics can be negative only when damaged.
  const auto positive = [&](size_t index) -> std::optional<double> {
    const auto value = Number(Field(f, index));
    return value && *value >= 0 ? value : std::nullopt;
  };
  NoiseReport noise;
  noise.rms = positive(2);
  noise.major = positive(3);
  noise.minor = positive(4);
  if (const auto orient = Number(Field(f, 5)); orient && *orient >= 0 && *orient <= 360) {
    noise.orient = orient;
  }
  noise.lat = positive(6);
  noise.lon = positive(7);
  noise.alt = positive(8);
  cycle_.noise = noise;
  cycle_.noise_time_ms = TimeOfDay(Field(f, 1));
}

void FixModel::ReadGga(const std::vector<std::string_view>& f) {
  const std::optional<int> quality = WholeNumber(Field(f, 6));
  if (quality == 0) cycle_.no_fix = true;
  if (quality > 0) cycle_.gga_fix = true;
  if (quality == 2) cycle_.differential = true;
  if (const auto hdop = Number(Field(f, 8)); hdop && *hdop > 0) cycle_.gga_hdop = hdop;
  const auto lat = Degrees(Field(f, 2), Field(f, 3), 'N', 'S', 90);
  const auto lon = Degrees(Field(f, 4), Field(f, 5), 'E', 'W', 180);
  if (lat && lon) {
    cycle_.lat = lat;
    cycle_.lon = lon;
  }
  if (const auto altitude = Number(Field(f, 9))) cycle_.alt_msl = altitude;
  if (const auto separation = Number(Field(f, 11))) cycle_.geoid_sep = separation;
}

void FixModel::ReadRmc(const std::vector<std::string_view>& f) {
  // Status V, or the mode indicator of NMEA 2.3 "N": the receiver has no fix.
  if (Field(f, 2) == "V" || Field(f, 12) == "N") cycle_.no_fix = true;
  if (Field(f, 12) == "D") cycle_.differential = true;
  const auto lat = Degrees(Field(f, 3), Field(f, 4), 'N', 'S', 90);
  const auto lon = Degrees(Field(f, 5), Field(f, 6), 'E', 'W', 180);
  if (lat && lon) {
    cycle_.lat = lat;
    cycle_.lon = lon;
  }
  if (const auto knots = Number(Field(f, 7)); knots && *knots >= 0) {
    cycle_.speed = *knots * kMetresPerSecondPerKnot;
  }
  if (const auto track = Number(Field(f, 8)); track && *track >= 0 && *track <= 360) {
    cycle_.track = track;
  }
  const std::string_view date = Field(f, 9);
  const auto time_ms = TimeOfDay(Field(f, 1));
  if (date.size() == 6 && time_ms) {
    const auto day = WholeNumber(date.substr(0, 2));
    const auto month = WholeNumber(date.substr(2, 2));
    const auto year = WholeNumber(date.substr(4, 2));
    // Two-digit years: 80 to 99 are the 1900s, as GPS began in 1980.
    if (day && month && year && *year >= 0) {
      SetDate(*year + (*year >= 80 ? 1900 : 2000), *month, *day, *time_ms);
    }
  }
}

void FixModel::ReadGll(const std::vector<std::string_view>& f) {
  if (Field(f, 6) == "V" || Field(f, 7) == "N") cycle_.no_fix = true;
  const auto lat = Degrees(Field(f, 1), Field(f, 2), 'N', 'S', 90);
  const auto lon = Degrees(Field(f, 3), Field(f, 4), 'E', 'W', 180);
  if (lat && lon) {
    cycle_.lat = lat;
    cycle_.lon = lon;
  }
}

void FixModel::ReadZda(const std::vector<std::string_view>& f) {
  const auto time_ms = TimeOfDay(Field(f, 1));
  const auto day = WholeNumber(Field(f, 2));
  const auto month = WholeNumber(Field(f, 3));
  const auto year = WholeNumber(Field(f, 4));
  if (time_ms && day && month && year) SetDate(*year, *month, *day, *time_ms);
}

void FixModel::SetDate(int year, int month, int day, int64_t time_ms) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok() || year < 1980 || year > 2200) return;
  date_days_ = sys_days{date}.time_since_epoch().count();
  date_ref_ms_ = time_ms;
}

void FixModel::ReadGsa(std::string_view talker, const std::vector<std::string_view>& f) {
  if (const auto mode = WholeNumber(Field(f, 2)); mode && *mode >= 1 && *mode <= 3) {
    gsa_mode_ = mode;
    gsa_age_ = 0;
  }
  // A receiver of several systems sends one GSA per system in a cycle: the
  // first of a cycle starts the list of satellites in use, the others add.
  if (!gsa_in_cycle_) used_prns_.clear();
  gsa_in_cycle_ = true;
  const int system_id = WholeNumber(Field(f, 18)).value_or(0);
  for (size_t i = 3; i <= 14; ++i) {
    const int prn = UniquePrn(talker, WholeNumber(Field(f, i)).value_or(0), system_id);
    if (prn > 0 && std::ranges::find(used_prns_, prn) == used_prns_.end()) used_prns_.push_back(prn);
  }
  pdop_ = Number(Field(f, 15));
  hdop_ = Number(Field(f, 16));
  vdop_ = Number(Field(f, 17));
  sky_changed_ = true;
}

void FixModel::ReadGsv(std::string_view talker, const std::vector<std::string_view>& f) {
  const auto total = WholeNumber(Field(f, 1));
  const auto number = WholeNumber(Field(f, 2));
  if (!total || !number || *number < 1 || *number > *total) return;
  // Four fields a satellite after the first four; NMEA 4.10 adds a signal id.
  const size_t rest = f.size() > 4 ? f.size() - 4 : 0;
  const bool has_signal = rest % 4 == 1;
  const std::string key = std::string(talker) + (has_signal ? std::string(f.back()) : "");
  auto table = std::ranges::find(tables_, key, &SatelliteTable::key);
  if (table == tables_.end()) {
    table = tables_.insert(tables_.end(), SatelliteTable{});
    table->key = key;
  }
  if (*number == 1) {
    table->pending.clear();
    table->next_message = 1;
  }
  if (*number != table->next_message) {
    table->next_message = 0;  // a message was lost: wait for the next series
    return;
  }
  for (size_t at = 4; at + 3 < f.size() - (has_signal ? 1 : 0); at += 4) {
    const int prn = UniquePrn(talker, WholeNumber(f[at]).value_or(0));
    if (prn == 0) continue;
    table->pending.push_back({prn, WholeNumber(f[at + 1]), WholeNumber(f[at + 2]),
                              WholeNumber(f[at + 3]), false});
  }
  if (*number == *total) {
    table->complete = std::move(table->pending);
    table->pending.clear();
    table->next_message = 0;
    sky_changed_ = true;
  } else {
    ++table->next_message;
  }
}

CycleReport FixModel::CloseCycle() {
  CycleReport report;
  report.position = MakePosition();
  if (cycle_.noise) {
    report.noise = cycle_.noise;
    report.noise->time = DatedTime(cycle_.noise_time_ms.value_or(*cycle_.time_ms));
  }
  cycle_.reported = true;
  ++gsa_age_;
  gsa_in_cycle_ = false;
  if (sky_changed_) {
    // Only a sky that differs from the last one is news.
    SkyReport sky = MakeSky();
    if (!latest_sky_ || !(*latest_sky_ == sky)) {
      report.sky = sky;
      latest_sky_ = std::move(sky);
    }
    sky_changed_ = false;
  }
  latest_position_ = report.position;
  return report;
}

std::string FixModel::DatedTime(int64_t time_ms) {
  if (!date_days_) return {};
  // Carried on from an earlier cycle: past midnight the time of day
  // starts again at 0, and the date moves on by a day.
  if (time_ms + kMsPerDay / 2 < date_ref_ms_) ++*date_days_;
  date_ref_ms_ = time_ms;
  return IsoUtcTime(*date_days_ * kMsPerDay + time_ms);
}

void FixModel::SetClimb(PositionReport& position) {
  if (position.mode != FixMode::k3D || !position.alt_msl) {
    last_altitude_.reset();
    return;
  }
  const int64_t now_ms = *cycle_.time_ms;
  if (last_altitude_) {
    int64_t elapsed_ms = now_ms - last_altitude_->first;
    if (elapsed_ms < 0) elapsed_ms += kMsPerDay;  // past midnight
    // Fixes further apart than this are no rate any more.
    constexpr int64_t kMaxGapMs = 10000;
    if (elapsed_ms > 0 && elapsed_ms <= kMaxGapMs) {
      const double climb = (*position.alt_msl - last_altitude_->second) * 1000.0 / elapsed_ms;
      if (std::isfinite(climb)) position.climb = climb;
    }
  }
  last_altitude_ = {now_ms, *position.alt_msl};
}

void FixModel::SetErrorEstimates(PositionReport& position) const {
  if (!position.time.empty()) position.ept = 0.005;
  if (position.mode == FixMode::kNoFix) return;
  // The daemon's factors for NMEA DOPs; a differential fix a quarter of them.
  const double scale = cycle_.differential ? 0.25 : 1.0;
  const bool gsa_fresh = gsa_mode_ && gsa_age_ <= 1;
  const std::optional<double> hdop = cycle_.gga_hdop ? cycle_.gga_hdop : gsa_fresh ? hdop_ : std::nullopt;
  if (hdop && *hdop > 0) position.eph = *hdop * 19.0 * scale;
  if (position.mode == FixMode::k3D && gsa_fresh && vdop_ && *vdop_ > 0) {
    position.epv = *vdop_ * 23.0 * scale;
  }
}

PositionReport FixModel::MakePosition() {
  PositionReport position;
  const bool gsa_fresh = gsa_mode_ && gsa_age_ <= 1;
  const bool has_position = cycle_.lat && cycle_.lon;
  if (cycle_.no_fix || !has_position || (gsa_fresh && *gsa_mode_ < 2)) {
    position.mode = FixMode::kNoFix;
  } else if (gsa_fresh) {
    position.mode = static_cast<FixMode>(*gsa_mode_);
  } else {
    position.mode = cycle_.gga_fix && cycle_.alt_msl ? FixMode::k3D : FixMode::k2D;
  }
  if (position.mode != FixMode::kNoFix) {
    position.lat = cycle_.lat;
    position.lon = cycle_.lon;
    position.speed = cycle_.speed;
    position.track = cycle_.track;
  }
  if (position.mode == FixMode::k3D) {
    position.alt_msl = cycle_.alt_msl;
    position.geoid_sep = cycle_.geoid_sep;
    if (cycle_.alt_msl && cycle_.geoid_sep) {
      const double hae = *cycle_.alt_msl + *cycle_.geoid_sep;
      if (std::isfinite(hae)) position.alt_hae = hae;
    }
  }
  if (position.mode != FixMode::kNoFix && cycle_.differential) position.status = 2;
  if (cycle_.time_ms) position.time = DatedTime(*cycle_.time_ms);
  SetClimb(position);
  SetErrorEstimates(position);
  return position;
}

SkyReport FixModel::MakeSky() const {
  SkyReport sky;
  sky.pdop = pdop_;
  sky.hdop = hdop_;
  sky.vdop = vdop_;
  for (const SatelliteTable& table : tables_) {
    for (const SatelliteView& satellite : table.complete) {
      // A satellite listed for two signals is one satellite: the stronger counts.
      auto same = std::ranges::find(sky.satellites, satellite.prn, &SatelliteView::prn);
      if (same == sky.satellites.end()) {
        sky.satellites.push_back(satellite);
      } else if (satellite.snr > same->snr) {
        same->snr = satellite.snr;
      }
    }
  }
  for (SatelliteView& satellite : sky.satellites) {
    satellite.used = std::ranges::find(used_prns_, satellite.prn) != used_prns_.end();
  }
  sky.used_count = static_cast<int>(std::ranges::count(sky.satellites, true, &SatelliteView::used));
  return sky;
}

PositionReport SimulatedPosition(const SimulatedFix& fix, int64_t time_ms) {
  PositionReport position;
  position.mode = FixMode::k2D;
  position.time = IsoUtcTime(time_ms);
  position.lon = fix.lon;
  position.lat = fix.lat;
  position.speed = fix.speed_kmh / 3.6;
  return position;
}

}  // namespace relay
