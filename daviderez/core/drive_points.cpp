/*
 * Replays a track conversion without writing overlay files and hands each dot with a usable
 * position to a callback as a DrivePoint. RunTrackConversion drives the work through hooks: on_dot
 * fills one reused point and passes it on, while on_record counts lines, shows field 1 to the
 * clock and notes lost coordinates. PlacingCounter stands in as the sink to tell which overlay
 * file and symbol a dot would have had, and DriveClock joins dates with times of day. An error
 * from the callback stops the run and becomes its result.
 */
#include "daviderez/core/drive_points.h"

#include <chrono>
#include <cstdio>

#include "common/core/number_text.h"
#include "common/core/utf8_text.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {

using common::Status;

namespace {

// Counts as a run that writes nothing, and remembers where the last dot went.
class PlacingCounter : public TrackSymbolSink {
 public:
  Status StartNumberedFile(const std::string& prefix, int file_number) override {
    Status s = counter_.StartNumberedFile(prefix, file_number);
    const std::string& path = counter_.files().back().path;
    const size_t slash = path.rfind('/');
    file_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    return s;
  }
  Status WriteMeasurementDot(int code, int size, std::string_view lon, std::string_view lat) override {
    // File name and symbol number are copied as they stand before the dot is counted, so a file or
    // label that follows does not change what dot_file() and dot_symbol() return.
    dot_file_ = file_name_;
    dot_symbol_ = counter_.symbol_number();
    return counter_.WriteMeasurementDot(code, size, lon, lat);
  }
  Status WriteMeasurementLabel(std::string_view text, int code, long double lon,
                               long double lat) override {
    return counter_.WriteMeasurementLabel(text, code, lon, lat);
  }
  Status FinishNumberedFile() override { return counter_.FinishNumberedFile(); }
  int64_t symbol_number() const override { return counter_.symbol_number(); }

  const std::string& dot_file() const { return dot_file_; }
  int64_t dot_symbol() const { return dot_symbol_; }

 private:
  TrackSymbolCounter counter_;
  std::string file_name_;
  std::string dot_file_;
  int64_t dot_symbol_ = 0;
};

// Expects digits only; the callers pass at most four, so the int cannot overflow.
int DigitsValue(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string IsoDate(int days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

std::optional<int> DaysOfIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!common::AllDigits(y) || !common::AllDigits(m) || !common::AllDigits(d)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{DigitsValue(y)},
                                         std::chrono::month{static_cast<unsigned>(DigitsValue(m))},
                                         std::chrono::day{static_cast<unsigned>(DigitsValue(d))}};
  // The pattern alone would let 2023-02-30 through; ok() also checks the length of the month and
  // leap years. As a result, 1970-01-02 gives 1.
  if (!date.ok()) return std::nullopt;
  return static_cast<int>(std::chrono::sys_days{date}.time_since_epoch().count());
}

std::optional<double> SecondsOfTimeText(std::string_view text) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  std::string_view h = text.substr(0, 2), m = text.substr(3, 2), s = text.substr(6, 2);
  if (!common::AllDigits(h) || !common::AllDigits(m) || !common::AllDigits(s)) return std::nullopt;
  const int hours = DigitsValue(h), minutes = DigitsValue(m), seconds = DigitsValue(s);
  // A second of 60 is accepted, as leap seconds are written that way.
  if (hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
  double fraction = 0;
  if (text.size() > 8) {
    std::string_view rest = text.substr(9);
    if (text[8] != '.' || !common::AllDigits(rest) || rest.size() > 9) return std::nullopt;
    double scale = 0.1;
    for (char c : rest) {
      // "08:30:15.25" adds 0.2 and 0.05 here and ends as 30615.25.
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  }
  return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

void DriveClock::Observe(std::string_view field1) {
  if (std::optional<int> days = DaysOfIsoDate(field1)) {
    days_ = *days;
    last_seconds_.reset();
    day_offset_ = 0;
  }
}

std::string DriveClock::Stamp(std::string_view field1) {
  std::optional<double> seconds = SecondsOfTimeText(field1);
  if (!days_ || !seconds) return {};
  // A time earlier than the one before counts as midnight passed: after 23:59:58, 00:00:03 gets
  // the next date and 86403 s, which is 5 s later.
  if (last_time_of_day_ && *seconds < *last_time_of_day_) ++day_offset_;
  last_time_of_day_ = *seconds;
  last_seconds_ = day_offset_ * 86400.0 + *seconds;
  return IsoDate(*days_ + day_offset_) + "T" + std::string(field1);
}

TrackRunResult CollectDrivePoints(const TrackRunSettings& run, TrackSettingsSource& settings,
                                  const DrivePointCallback& on_point, DrivePointCounts& counts,
                                  const std::function<bool()>& stop_requested) {
  PlacingCounter sink;
  DriveClock clock;
  DrivePoint point;
  int64_t lines = 0;
  bool fix_lost = false;  // lines without coordinates since the last point
  std::optional<double> previous_seconds;
  Status failed;

  TrackRunHooks hooks;
  hooks.on_record = [&](const TrackRecordOutcome& outcome) {
    ++lines;
    clock.Observe(outcome.record.fields[1]);
    if (outcome.dropped_by == RecordDrop::kNoCoordinates) fix_lost = true;
  };
  hooks.on_dot = [&](const TrackDot& dot) {
    // Ignores dots that still arrive after a failure, before the run has acted on stop_requested.
    if (!failed.ok()) return;
    const MeasurementRecord& record = dot.record;
    std::optional<GeoPosition> position = PositionOnTheGlobe(record.lon_text, record.lat_text);
    if (!position) {
      ++counts.without_position;
      return;
    }
    // lines counts the on_record calls so far, so the sum is right only while a dot is reported
    // ahead of its own line's on_record.
    point.line = lines + 1;
    point.time = clock.Stamp(record.fields[1]);
    // A Stamp that returns nothing leaves the seconds of an earlier line in the clock, so they are
    // read only after a successful one.
    std::optional<double> seconds = point.time.empty() ? std::nullopt : clock.last_seconds();
    // Lost coordinates or too long a pause begin a new segment, but not while counts.points is 0.
    // The counts are added to and not reset here, so the caller must pass them zeroed.
    if (counts.points > 0 &&
        (fix_lost || (seconds && previous_seconds && *seconds - *previous_seconds > kSegmentGapSeconds)))
      ++point.segment;
    fix_lost = false;
    if (seconds) previous_seconds = seconds;
    point.network = record.fields[7];
    // The point is reused, so optional fields are cleared first; otherwise the last dot's value
    // would remain when this one has none.
    point.rxlev_dbm.reset();
    // Levels logged as magnitudes get their sign: 85 and -85 both become -85.
    if (std::optional<int32_t> level = common::ParseInt32(record.fields[8]))
      point.rxlev_dbm = *level > 0 ? -*level : *level;
    point.rxqual.reset();
    if (std::optional<int32_t> quality = common::ParseInt32(record.fields[9]);
        quality && *quality >= 0 && *quality <= 7)
      point.rxqual = *quality;
    point.colour_class = dot.colour_class;
    point.colour_code = dot.colour_code;
    point.note = record.fields[10].empty()
                     ? std::string()
                     : common::Latin1ToUtf8(record.fields[10] + record.fields[11] + record.fields[12]);
    point.overlay = common::FileNameAsUtf8(sink.dot_file());
    point.symbol = sink.dot_symbol();
    point.longitude = position->longitude;
    point.latitude = position->latitude;
    ++counts.points;
    if (!point.note.empty()) ++counts.with_note;
    failed = on_point(point);
  };
  hooks.stop_requested = [&] { return !failed.ok() || (stop_requested && stop_requested()); };
  TrackRunResult result = RunTrackConversion(run, settings, hooks, sink);
  // To the run a failed callback was just a stop request, so its outcome and status are replaced
  // with the callback's error.
  if (!failed.ok()) {
    result.outcome = TrackRunResult::Outcome::kFailed;
    result.status = failed;
  }
  return result;
}

}  // namespace daviderez
