#pragma once
// The dots of a track run kept for its coverage picture: position, class and
// colour code of every dot written, and the number of dots per class.
//
// A run of any length costs the same memory: past kPointsInMemory the points
// go to an anonymous temporary file (12 bytes each), which is read back in
// chunks of that size when the picture is drawn and vanishes with the
// object. Not
// thread-safe; not copyable.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"

namespace daviderez {

// West, east, south and north edge of a set of positions in degrees.
struct GeoExtent {
  double west = 0, east = 0, south = 0, north = 0;
  bool empty = true;
  void Add(double longitude, double latitude);
};

struct CoveragePoint {
  float longitude;
  float latitude;
  uint8_t colour_class;  // 1..7
  uint8_t colour_code;   // 0..9
};

class CoveragePoints {
 public:
  static constexpr size_t kPointsInMemory = 8 * 1024;

  // Spills to a temporary file in `spill_folder` when there are many points;
  // by default $TMPDIR, else /tmp.
  explicit CoveragePoints(std::string spill_folder = DefaultSpillFolder());
  ~CoveragePoints();
  CoveragePoints(const CoveragePoints&) = delete;
  CoveragePoints& operator=(const CoveragePoints&) = delete;

  // Counts a dot in class `colour_class` (1..7) and keeps its position when
  // both texts are degrees with "," or "." on the globe; otherwise it counts
  // as unplaced. A spill that fails keeps counting but drops the points and
  // sets status().
  void Add(std::string_view longitude_text, std::string_view latitude_text, int colour_class,
           int colour_code);

  // Hands the placed points to `visit` in the order added, a chunk at a time.
  common::Status ForEachChunk(
      const std::function<void(std::span<const CoveragePoint>)>& visit) const;

  // Dots per class, class 1 first; all dots added, placed or not.
  const std::array<int64_t, 7>& class_counts() const { return class_counts_; }
  int64_t total() const { return total_; }
  int64_t placed() const { return total_ - unplaced_; }
  int64_t unplaced() const { return unplaced_; }
  const GeoExtent& extent() const { return extent_; }
  // Ok, or why points were lost (the temporary file could not be written).
  const common::Status& status() const { return status_; }

  static std::string DefaultSpillFolder();

 private:
  void Spill();

  std::string spill_folder_;
  int spill_fd_ = -1;
  int64_t spilled_ = 0;  // points in the spill file
  std::vector<CoveragePoint> chunk_;
  std::array<int64_t, 7> class_counts_{};
  int64_t total_ = 0;
  int64_t unplaced_ = 0;
  GeoExtent extent_;
  common::Status status_;
};

}  // namespace daviderez
