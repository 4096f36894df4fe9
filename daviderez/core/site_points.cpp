/*
 * Turns a cell-site list into map points and passes them to a callback, site by site in the order
 * of the list's sections. ForEachSitePoint parses the three cell values of a site, reports the
 * cells first if asked to, then the position computed from them; Place fills in both grid and
 * WGS84 coordinates.
 */
#include "daviderez/core/site_points.h"

#include "common/core/ini_document.h"
#include "common/core/utf8_text.h"
#include "daviderez/core/cell_site_list.h"
#include "daviderez/core/gauss_krueger.h"
#include "daviderez/core/site_conversion.h"

namespace daviderez {

using common::Status;

namespace {

void Place(SitePoint& point, const CellPosition& position) {
  point.easting = position.easting;
  point.northing = position.northing;
  const Wgs84Position wgs84 = GaussKruegerToWgs84(position.easting, position.northing);
  point.longitude = static_cast<double>(wgs84.longitude);
  point.latitude = static_cast<double>(wgs84.latitude);
}

}  // namespace

common::StatusOr<int64_t> ForEachSitePoint(const SitePointSettings& settings,
                                           const SitePointCallback& on_point) {
  common::StatusOr<common::IniDocument> loaded = LoadCellSiteList(settings.source_path);
  if (!loaded.ok()) return loaded.status();
  const common::IniDocument& list = *loaded;
  static constexpr const char* kCellNames[3] = {"A", "B", "C"};
  // One object is reused for all points, so every field must be set or cleared before each call.
  SitePoint point;
  int64_t sites = 0;
  for (const std::string& site_id : list.SectionNames()) {
    // Counted before any position is known, so a site that yields no point still counts.
    ++sites;
    CellPosition cells[3];
    bool unclear[3] = {};
    for (int k = 0; k < 3; ++k) {
      const std::string value = list.ReadString(site_id, kCellKeys[k], "");
      cells[k] = ParseCellPosition(value);
      // An empty value means no cell and is not unclear.
      unclear[k] = !value.empty() && !IsPlainCellPosition(value);
    }
    point.site = common::Latin1ToUtf8(site_id);
    point.region = common::Latin1ToUtf8(RegionCode(site_id));
    if (settings.detailed)
      for (int k = 0; k < 3; ++k) {
        // An easting of 0 marks a cell without a position.
        if (cells[k].easting == 0) continue;
        point.cell = kCellNames[k];
        point.label.clear();
        point.unclear = unclear[k];
        Place(point, cells[k]);
        // An error from the callback ends the run at once, and the count is not returned.
        if (Status s = on_point(point); !s.ok()) return s;
      }
    std::optional<CellPosition> site = SitePosition(cells[0], cells[1], cells[2]);
    if (!site) continue;
    point.cell.clear();
    point.label = common::Latin1ToUtf8(SiteLabelText(site_id, settings.with_id));
    point.unclear = unclear[0] || unclear[1] || unclear[2];
    Place(point, *site);
    if (Status s = on_point(point); !s.ok()) return s;
  }
  return sites;
}

}  // namespace daviderez
