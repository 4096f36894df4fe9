/*
 * Grows one open stretch from consecutive lowest-class records, closes it on a record of another
 * class or on Finish(), and sorts the kept ones when TakeHoles() hands them over.
 */
#include "daviderez/core/coverage_holes.h"

#include <algorithm>

#include "daviderez/core/track_conversion.h"

namespace daviderez {

void CoverageHoleFinder::Add(const HoleRecord& record) {
  if (!record.lowest_class) {
    CloseStretch();
    return;
  }
  if (!in_stretch_) {
    in_stretch_ = true;
    stretch_ = CoverageHole();
    stretch_.first_line = record.line;
    stretch_.start_time = record.time;
    last_position_.reset();
  }
  ++stretch_.records;
  stretch_.last_line = record.line;
  stretch_.end_time = record.time;
  if (record.value && (!stretch_.worst_value || *record.value > *stretch_.worst_value))
    stretch_.worst_value = record.value;
  // The first position only sets the start; each later one adds the leg from the previous known
  // position, so records without one are bridged by a single leg.
  if (record.position) {
    if (last_position_) {
      stretch_.metres += TrackDistanceMetres(*last_position_, *record.position);
    } else {
      stretch_.start = *record.position;
    }
    stretch_.end = *record.position;
    stretch_.extent.Add(record.position->longitude, record.position->latitude);
    last_position_ = record.position;
  }
}

void CoverageHoleFinder::Finish() { CloseStretch(); }

void CoverageHoleFinder::CloseStretch() {
  if (!in_stretch_) return;
  in_stretch_ = false;
  // The strict comparison drops a lone record, whose length is 0, even with a threshold of 0.
  if (stretch_.metres > threshold_) holes_.push_back(std::move(stretch_));
}

std::vector<CoverageHole> CoverageHoleFinder::TakeHoles() {
  std::stable_sort(holes_.begin(), holes_.end(), [](const CoverageHole& a, const CoverageHole& b) {
    return a.metres > b.metres;
  });
  return std::move(holes_);
}

}  // namespace daviderez
