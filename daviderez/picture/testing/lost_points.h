#pragma once
// For picture tests: coverage points whose spill to disk failed, because
// their spill folder lies under a regular file (which root cannot get round
// either), so that reading them back gives the spill's error.
//
//   TempFolder folder;
//   std::unique_ptr<CoveragePoints> points = PointsLostToAFailedSpill(folder);
//   // points->status() names the spill folder; drawing them gives that error.

#include <memory>
#include <string>

#include "common/core/testing/temp_folder.h"
#include "daviderez/core/coverage_points.h"

namespace daviderez::testing {

// One more dot than fit in memory, all in the same place; `folder` must
// outlive the points.
inline std::unique_ptr<CoveragePoints> PointsLostToAFailedSpill(
    const common::testing::TempFolder& folder) {
  common::testing::WriteBytes(folder.File("file"), "x");
  auto points = std::make_unique<CoveragePoints>(folder.File("file") + "/spill");
  for (size_t k = 0; k <= CoveragePoints::kPointsInMemory; ++k) points->Add("9,90", "53,50", 5, 3);
  return points;
}

}  // namespace daviderez::testing
