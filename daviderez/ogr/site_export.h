#pragma once
// Writes the points of a cell-site list (site_points.h) as a file for GIS
// and map programs, through GDAL's OGR library (map_file.h), one layer
// "sites" with the fields site, region, cell, label, easting, northing and
// unclear:
//   gpkg     with a default QGIS style: coloured by region, labelled
//   geojson  one FeatureCollection
//   kml      one folder, each site named by its label, cells in their
//            overlay colours (inline styles, no icon from elsewhere)
//   gpx      one waypoint per point, named by its label (a cell by its
//            site and letter), the fields in its extensions
//   csv      one line per point, with longitude and latitude first
// The output replaces its file only at Commit. Not thread-safe; not
// copyable.

#include <memory>
#include <set>
#include <string>

#include "common/core/status.h"
#include "daviderez/core/site_points.h"
#include "daviderez/ogr/map_file.h"

namespace daviderez {

class SiteExportWriter {
 public:
  explicit SiteExportWriter(MapFormat format) : format_(format) {}
  SiteExportWriter(const SiteExportWriter&) = delete;
  SiteExportWriter& operator=(const SiteExportWriter&) = delete;

  common::Status Open(const std::string& path);
  common::Status Write(const SitePoint& point);
  common::Status Commit();
  void Abort() { file_.Abort(); }

 private:
  MapFormat format_;
  MapFile file_;
  OGRLayer* layer_ = nullptr;
  std::unique_ptr<OGRFeature> feature_;
  std::set<std::string> regions_;  // for the style's categories
};

}  // namespace daviderez
