#pragma once
// The points of a track run for other map programs: every dot the run with
// the same settings draws (track_conversion.h), one point each with the
// record's values, the overlay file and symbol number it lands in, and the
// track segment it belongs to. Nothing is written; the points go to a
// callback one at a time, so a log of any length costs the same memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "daviderez/core/track_conversion.h"

namespace daviderez {

struct DrivePoint {
  int64_t line = 0;         // the log line, from 1
  std::string time;         // "2026-03-04T08:15:00"; empty when the log gives no date or time
  std::string network;      // field 7 as logged
  std::optional<int32_t> rxlev_dbm;  // field 8 in dBm (75 is -75); none when no whole number
  std::optional<int32_t> rxqual;     // field 9 when 0 to 7; none otherwise (8 means none)
  int colour_class = 0;     // 1..7 of the measured value
  int colour_code = 0;      // the code drawn (with hysteresis maybe another class's)
  std::string note;         // fields 10 to 12 joined, as UTF-8; empty when none
  std::string overlay;      // the numbered file's name, without its folder
  int64_t symbol = 0;       // the dot's symbol number in that file
  double longitude = 0;
  double latitude = 0;
  // Track segments, counted from 1: a new one starts after a stretch of
  // lines without coordinates (the fix was lost) or a gap in time.
  int segment = 1;
};

// A gap in time longer than this starts a new segment.
inline constexpr int kSegmentGapSeconds = 60;

struct DrivePointCounts {
  int64_t points = 0;
  int64_t with_note = 0;
  // Drawn, but their coordinate texts are no degrees on the globe.
  int64_t without_position = 0;
};

using DrivePointCallback = std::function<common::Status(const DrivePoint&)>;

// Runs the track conversion of `run` and `settings` writing nothing, and
// hands each drawn point with a position to `on_point`; an error it
// returns ends the run. The result is that of the run (its outcome and
// status), `counts` what went to the callback.
TrackRunResult CollectDrivePoints(const TrackRunSettings& run, TrackSettingsSource& settings,
                                  const DrivePointCallback& on_point, DrivePointCounts& counts,
                                  const std::function<bool()>& stop_requested = {});

// Turns the log's time texts into ISO 8601 date and time. The date comes
// from a line whose field 1 is "YYYY-MM-DD" (the log's head); every other
// line's field 1 is its time "HH:MM:SS" (a fraction allowed). A time
// earlier than the one before it is on the next day.
class DriveClock {
 public:
  // Takes the date from a line's field 1 when it is one.
  void Observe(std::string_view field1);
  // The ISO text of a record's time field; empty without a date or time.
  std::string Stamp(std::string_view field1);
  // Seconds from the date observed to the last stamp; none before one.
  std::optional<double> last_seconds() const { return last_seconds_; }

 private:
  std::optional<int> days_;  // the date observed, since 1970-01-01
  int day_offset_ = 0;       // days passed since then (times that went back)
  std::optional<double> last_time_of_day_;
  std::optional<double> last_seconds_;  // since the date observed, of the last stamp
};

// "2026-03-04" as days since 1970-01-01; none for anything else.
std::optional<int> DaysOfIsoDate(std::string_view text);
// "08:15:00" or "08:15:00.5" as seconds of the day; none for anything else.
std::optional<double> SecondsOfTimeText(std::string_view text);

}  // namespace daviderez
