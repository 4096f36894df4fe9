/*
 * Sums up a track run one outcome at a time. A line is first sorted into records and other lines;
 * a record then counts for its network and ends as dropped, without colour or drawn, and only
 * drawn ones feed the histograms, distances, holes and times. Distances and duration rest on state
 * carried from one record to the next, so outcomes must arrive in log order. Finishing comes after
 * the last of them, since it closes the holes, works out the duration and orders the networks.
 */
#include "daviderez/core/drive_statistics.h"

#include <algorithm>

#include "common/core/number_text.h"

namespace daviderez {

DriveStatistics::DriveStatistics(const DriveStatisticsSettings& settings)
    : settings_(settings), holes_(settings.hole_metres) {}

namespace {

// "2026-03-04": the second field of a log's header line.
bool IsDate(std::string_view text) {
  return text.size() == 10 && text[4] == '-' && text[7] == '-' && common::AllDigits(text.substr(0, 4)) &&
         common::AllDigits(text.substr(5, 2)) && common::AllDigits(text.substr(8, 2));
}

}  // namespace

// The length check comes first because the fixed positions are read without further tests. A
// fraction is dropped: "08:15:00.5" gives 8 * 3600 + 15 * 60 = 29700.
std::optional<int64_t> TimeOfDaySeconds(std::string_view text) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  if (text.size() > 8 && text[8] != '.') return std::nullopt;
  if (!common::AllDigits(text.substr(0, 2)) || !common::AllDigits(text.substr(3, 2)) || !common::AllDigits(text.substr(6, 2)))
    return std::nullopt;
  const int64_t hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int64_t minutes = (text[3] - '0') * 10 + (text[4] - '0');
  const int64_t seconds = (text[6] - '0') * 10 + (text[7] - '0');
  // Second 60 is let through, as a leap second is written.
  if (hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
  return hours * 3600 + minutes * 60 + seconds;
}

void DriveStatistics::Add(const TrackRecordOutcome& outcome) {
  const MeasurementRecord& record = outcome.record;
  const bool drawn = outcome.colour_code != 0;
  // Taken before the line is sorted, so a header in first place supplies it as well.
  if (figures_.lines_read++ == 0) figures_.first_line_network = record.fields[7].substr(0, 5);
  const bool empty = std::all_of(record.fields.begin(), record.fields.end(),
                                 [](const std::string& field) { return field.empty(); });
  const bool header = IsDate(record.fields[1]);
  // A drawn line counts as a record even if it looks like a comment or header, which keeps the
  // drawn dots a part of the records read.
  if (!drawn && (empty || record.comment || header)) {
    ++figures_.other_lines;
    if (header && figures_.drive_date.empty()) figures_.drive_date = record.fields[1];
    return;
  }
  ++figures_.records_read;
  CountNetwork(outcome.record.fields[7], drawn);
  // From here a record raises exactly one of four counters: the two drops, no colour, or drawn.
  // Together they add up to records_read.
  switch (outcome.dropped_by) {
    case RecordDrop::kPositionFilter: ++figures_.dropped_by_position; return;
    case RecordDrop::kNoCoordinates: ++figures_.dropped_no_coordinates; return;
    case RecordDrop::kNone: break;
  }
  if (!drawn) {
    ++figures_.not_drawn_no_colour;
    return;
  }
  AddDrawn(outcome);
}

void DriveStatistics::CountNetwork(const std::string& code, bool drawn) {
  auto found = networks_.find(code);
  // Once the list is full, a new code goes to the shared unlisted count, while codes already
  // listed keep their own.
  if (found == networks_.end() && networks_.size() < DriveFigures::kListedNetworks)
    found = networks_.emplace(code, NetworkCount{code}).first;
  NetworkCount& count = found != networks_.end() ? found->second : figures_.unlisted_networks;
  ++count.read;
  if (drawn) ++count.drawn;
}

void DriveStatistics::AddDrawn(const TrackRecordOutcome& outcome) {
  const MeasurementRecord& record = outcome.record;
  DriveFigures& f = figures_;
  ++f.records_drawn;
  ++f.class_records[outcome.colour_class - 1];
  if (outcome.other_network) ++f.drawn_other_network;

  const std::optional<int32_t> level = common::ParseInt32(record.fields[8]);
  std::optional<int32_t> quality = common::ParseInt32(record.fields[9]);
  // A quality outside 0 to 7 counts as missing, which also keeps the column index below in range.
  if (quality && (*quality < 0 || *quality > 7)) quality.reset();
  if (!outcome.other_network) {
    if (level) {
      ++f.level_records[*level];
      const int level_class = ColourClassOf(*level, settings_.level_borders);
      // The last column takes levels without a usable quality: a record with quality 8 lands
      // there.
      ++f.level_quality[level_class - 1][quality ? *quality : kQualityColumns - 1];
    } else {
      ++f.level_missing;
    }
    if (quality) {
      ++f.quality_records[*quality];
    } else {
      ++f.quality_missing;
    }
  }

  const std::optional<GeoPosition> position = PositionOnTheGlobe(record.lon_text, record.lat_text);
  if (position) {
    f.extent.Add(position->longitude, position->latitude);
    AddDistance(*position, outcome.colour_class);
  } else {
    ++f.drawn_without_position;
  }

  const bool by_quality = settings_.data_source == DataSource::kRxQual;
  std::optional<int32_t> value;
  if (!outcome.other_network) value = by_quality ? quality : level;
  // Drawn records without a position or from another network are passed on too; the latter carry
  // no value.
  holes_.Add({f.lines_read, outcome.colour_class == 1, position, value, record.fields[1]});

  if (const std::optional<int64_t> time_s = TimeOfDaySeconds(record.fields[1])) {
    // A negative first time means that none has been read yet.
    if (first_time_s_ < 0) {
      first_time_s_ = *time_s;
      f.first_time = record.fields[1].substr(0, 8);
    }
    last_time_s_ = *time_s;
    f.last_time = record.fields[1].substr(0, 8);
  }
}

// Half of each stretch goes to the class at either end: 100 m between classes 1 and 3 adds 50 m to
// each, so the class metres sum to the total. The first position only sets the starting point.
void DriveStatistics::AddDistance(const GeoPosition& position, int colour_class) {
  if (has_last_position_) {
    const double metres = TrackDistanceMetres(last_position_, position);
    figures_.metres += metres;
    figures_.class_metres[last_class_ - 1] += metres / 2;
    figures_.class_metres[colour_class - 1] += metres / 2;
  }
  has_last_position_ = true;
  last_position_ = position;
  last_class_ = colour_class;
}

DriveFigures DriveStatistics::Finish() {
  if (first_time_s_ >= 0) {
    figures_.duration_s = last_time_s_ - first_time_s_;
    // A last time before the first means midnight was passed: 23:50:00 to 00:10:00 is 600 - 85800
    // + 86400 = 1200 s.
    if (figures_.duration_s < 0) figures_.duration_s += 24 * 3600;
  }
  holes_.Finish();
  figures_.holes = holes_.TakeHoles();
  figures_.networks.clear();
  for (auto& [code, count] : networks_) figures_.networks.push_back(count);
  // Most read first; networks with equal counts keep the order in which networks_ gave them.
  std::stable_sort(figures_.networks.begin(), figures_.networks.end(),
                   [](const NetworkCount& a, const NetworkCount& b) { return a.read > b.read; });
  return figures_;
}

}  // namespace daviderez
