#pragma once
// Coverage holes of a drive: stretches of consecutive drawn records in the
// lowest colour class (class 1: the weakest level, or the worst quality, and
// the records the network filter put there) that are longer than a length.
//
// A stretch's length runs along its records, from the first that has a
// position to the last, with the track run's distance (TrackDistanceMetres);
// records without a position add nothing to it and break nothing. Only
// drawn records count: a dropped record between two class-1 records does
// not end a stretch. Not thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daviderez/core/coverage_points.h"
#include "daviderez/core/measurement_log.h"

namespace daviderez {

struct CoverageHole {
  double metres = 0;
  int64_t records = 0;     // drawn records in the stretch
  int64_t first_line = 0;  // log line numbers (from 1) of its first and last record
  int64_t last_line = 0;
  GeoPosition start;       // its first and last record with a position
  GeoPosition end;
  GeoExtent extent;        // of its records with a position
  std::string start_time;  // field 1 of its first and last record, as logged
  std::string end_time;
  // The worst measured value of its records (the largest: the weakest
  // level, the worst quality); none when no record has one of its own
  // network.
  std::optional<int32_t> worst_value;
};

// One drawn record, in log order, as the finder sees it.
struct HoleRecord {
  int64_t line = 0;
  bool lowest_class = false;
  std::optional<GeoPosition> position;  // none without a position on the globe
  std::optional<int32_t> value;         // none: no value of its own network
  std::string_view time;
};

class CoverageHoleFinder {
 public:
  // Holes must be longer than `longer_than_metres`.
  explicit CoverageHoleFinder(double longer_than_metres) : threshold_(longer_than_metres) {}

  void Add(const HoleRecord& record);
  // Ends the last stretch; call once after the last record.
  void Finish();
  // The holes found, longest first, then in log order.
  std::vector<CoverageHole> TakeHoles();

 private:
  void CloseStretch();

  double threshold_;
  bool in_stretch_ = false;
  CoverageHole stretch_;
  std::optional<GeoPosition> last_position_;  // within the stretch
  std::vector<CoverageHole> holes_;
};

}  // namespace daviderez
