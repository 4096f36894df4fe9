#pragma once
// The figures of a drive-test report, gathered line by line from a track
// run's record outcomes (track_conversion.h): what was read, drawn and
// dropped, the networks seen, the distance driven, the distribution of the
// measured values, level against quality, and the coverage holes.
//
// The figures describe the drawn records, the dots the overlays show.
// Values of records that the network filter put into class 1 belong to
// another network: they count in their class, distance and holes, but in
// neither histogram nor the level-quality table. Distance runs between
// consecutive drawn records with a position (TrackDistanceMetres); each
// stretch counts half towards the class of either end. Memory stays small
// for a log of any length. Not thread-safe.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daviderez/core/colour_classes.h"
#include "daviderez/core/coverage_holes.h"
#include "daviderez/core/coverage_points.h"
#include "daviderez/core/track_conversion.h"

namespace daviderez {

// How the figures class the values.
struct DriveStatisticsSettings {
  DataSource data_source = DataSource::kRxLev;  // which value classes a record
  Borders level_borders = {80, 74, 68, 62, 56, 50};  // RxLev classes, as magnitudes
  Borders quality_borders = {6, 5, 4, 3, 2, 1};      // RxQual classes
  double hole_metres = 200;  // holes are longer than this
};

struct NetworkCount {
  std::string code;  // field 7 as logged; empty for lines without one
  int64_t read = 0;
  int64_t drawn = 0;
};

// RxQual 0..7 and one column for records without such a value.
inline constexpr int kQualityColumns = 9;

struct DriveFigures {
  int64_t lines_read = 0;    // log lines, records or not
  int64_t records_read = 0;  // log lines that are records
  // Lines that are no record and that no dot came from: a header (its
  // second field a date, "2026-03-04"), a comment (";" or "#" first,
  // MeasurementRecord::comment) or an empty line. They count in no other figure.
  int64_t other_lines = 0;
  std::string drive_date;  // the first header's date; empty when none
  // The first and last drawn record's time (second field, "08:15:00"), and
  // the seconds between them (a day added when the last is earlier); empty
  // and -1 when no drawn record has a time.
  std::string first_time;
  std::string last_time;
  int64_t duration_s = -1;
  // The network filter's network when no code was given: the first line's.
  std::string first_line_network;
  int64_t records_drawn = 0;
  int64_t dropped_by_position = 0;
  int64_t dropped_no_coordinates = 0;
  // Passed the filters, but their colour is none: their class has none, or
  // the hysteresis kept none.
  int64_t not_drawn_no_colour = 0;
  int64_t drawn_other_network = 0;  // drawn in class 1 by the network filter
  int64_t drawn_without_position = 0;  // drawn, but their texts are no degrees on the globe

  // Most lines first. The first kListedNetworks codes met are listed; the
  // lines of any later code are summed in `unlisted_networks` (code empty).
  static constexpr size_t kListedNetworks = 50;
  std::vector<NetworkCount> networks;
  NetworkCount unlisted_networks;

  // Drawn records and distance by the class of the measured value.
  std::array<int64_t, 7> class_records{};
  std::array<double, 7> class_metres{};
  double metres = 0;
  GeoExtent extent;  // of the drawn records with a position

  // Drawn records of their own network by RxLev magnitude (75: -75 dBm);
  // those whose field is no whole number apart.
  std::map<int32_t, int64_t> level_records;
  int64_t level_missing = 0;
  // ... by RxQual 0..7; 8, no number and values out of range apart.
  std::array<int64_t, 8> quality_records{};
  int64_t quality_missing = 0;
  // [RxLev class - 1][RxQual 0..7, or 8: none] of drawn records of their
  // own network with an RxLev number.
  std::array<std::array<int64_t, kQualityColumns>, 7> level_quality{};

  std::vector<CoverageHole> holes;  // longest first
};

class DriveStatistics {
 public:
  explicit DriveStatistics(const DriveStatisticsSettings& settings);

  // Every log line of the run, in order.
  void Add(const TrackRecordOutcome& outcome);
  // Ends the gathering; call once, after the last line.
  DriveFigures Finish();

 private:
  void CountNetwork(const std::string& code, bool drawn);
  void AddDrawn(const TrackRecordOutcome& outcome);
  void AddDistance(const GeoPosition& position, int colour_class);

  DriveStatisticsSettings settings_;
  DriveFigures figures_;
  std::map<std::string, NetworkCount> networks_;
  CoverageHoleFinder holes_;
  bool has_last_position_ = false;
  GeoPosition last_position_;
  int last_class_ = 0;
  int64_t first_time_s_ = -1;
  int64_t last_time_s_ = -1;
};

// The seconds since midnight of a time "HH:MM:SS" (also "HH:MM:SS.sss",
// the fraction dropped), or nullopt when `text` is none.
std::optional<int64_t> TimeOfDaySeconds(std::string_view text);

}  // namespace daviderez
