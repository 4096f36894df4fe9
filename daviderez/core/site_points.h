#pragma once
// The points of a cell-site list for other map programs: one per site that
// the cell-site conversion (site_conversion.h) gives a marker, and in
// detailed mode one per cell before it, as the overlay orders them. Nothing
// is written; the points go to a callback one at a time.

#include <cstdint>
#include <functional>
#include <string>

#include "common/core/status.h"

namespace daviderez {

struct SitePoint {
  std::string site;    // the site id, as UTF-8
  std::string region;  // its region code
  std::string cell;    // "A", "B" or "C" for a cell; empty for the site
  std::string label;   // the site's label as the overlay writes it; empty for a cell
  int32_t easting = 0;   // the grid position: the cell's, or the site's as computed
  int32_t northing = 0;
  // A cell value that is not two 7-digit numbers was read (for a site: any
  // of its cells'); the conversion warns about it.
  bool unclear = false;
  double longitude = 0;
  double latitude = 0;
};

struct SitePointSettings {
  std::string source_path;
  bool detailed = false;  // a point per cell too
  bool with_id = false;   // the label is the whole id
};

using SitePointCallback = std::function<common::Status(const SitePoint&)>;

// Reads the list (LoadCellSiteList's errors) and hands its points to
// `on_point`; the number of sites (sections) read. An error `on_point`
// returns ends the reading.
common::StatusOr<int64_t> ForEachSitePoint(const SitePointSettings& settings,
                                           const SitePointCallback& on_point);

}  // namespace daviderez
