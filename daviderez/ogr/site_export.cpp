/*
 * Writes sites and their cells as a single point layer in one pass. Open creates the layer, its
 * fields and one feature, Write refills that feature for each point, and Commit finishes the file.
 * For GeoPackage, Write also gathers the regions it meets, because the default style stored at
 * Commit is built from them.
 */
#include "daviderez/ogr/site_export.h"

#include <cstdio>
#include <vector>

#include "daviderez/core/export_text.h"
#include "daviderez/core/map_style.h"

namespace daviderez {

using common::Status;

namespace {

// The overlay's cell colours: a blue, b yellow, c green; sites red.
std::string KmlSiteStyle(const std::string& cell) {
  // An empty cell means the site itself: colour code 1 at full size. Cells are drawn at 0.6, and a
  // letter other than capital A, B or C also gets code 1. ColourOf's result is used unchecked, so
  // codes 1 to 4 must stay in the colour table.
  const int code = cell == "A" ? 3 : cell == "B" ? 4 : cell == "C" ? 2 : 1;
  char text[40];
  std::snprintf(text, sizeof text, "SYMBOL(c:#%06X,s:%s)", ColourOf(code)->rgb,
                cell.empty() ? "1" : "0.6");
  return text;
}

// How a GPX waypoint is named: the label, or for a cell its site and
// letter ("HAM0112301 A").
std::string WaypointName(const SitePoint& point) {
  return point.cell.empty() ? point.label : point.site + " " + point.cell;
}

}  // namespace

Status SiteExportWriter::Open(const std::string& path) {
  if (Status s = file_.Open(path, format_); !s.ok()) return s;
  CPLStringList options;
  if (format_ == MapFormat::kCsv) options.SetNameValue("STRING_QUOTING", "IF_NEEDED");
  // The GPX driver writes waypoints to a layer of this name.
  const std::string name = format_ == MapFormat::kGpx ? "waypoints" : "sites";
  common::StatusOr<OGRLayer*> layer = file_.CreateLayer(name, wkbPoint, options.List());
  if (!layer.ok()) return layer.status();
  layer_ = *layer;
  if (format_ == MapFormat::kCsv) {
    AddField(layer_, "longitude", OFTReal);
    AddField(layer_, "latitude", OFTReal);
  }
  if (format_ == MapFormat::kGpx || format_ == MapFormat::kKml) AddField(layer_, "name", OFTString);
  for (const char* field : {"site", "region", "cell", "label"}) AddField(layer_, field, OFTString);
  AddField(layer_, "easting", OFTInteger);
  AddField(layer_, "northing", OFTInteger);
  AddField(layer_, "unclear", OFTInteger, OFSTBoolean);
  // Built after the last AddField, since its fields are fixed by the definition at that moment.
  feature_ = std::make_unique<OGRFeature>(layer_->GetLayerDefn());
  file_.BeginTransaction();
  return Status::Ok();
}

Status SiteExportWriter::Write(const SitePoint& point) {
  // The feature is reused, so each field of the layer is set again on every call; one left out
  // would keep the value of the point before.
  OGRFeature& feature = *feature_;
  OGRPoint position(point.longitude, point.latitude);
  feature.SetGeometry(&position);
  if (format_ == MapFormat::kCsv) {
    feature.SetField("longitude", point.longitude);
    feature.SetField("latitude", point.latitude);
  }
  // A GPX waypoint of a cell gets site and letter as its name, whereas KML uses the label for
  // both.
  if (format_ == MapFormat::kGpx) feature.SetField("name", WaypointName(point).c_str());
  if (format_ == MapFormat::kKml) {
    feature.SetField("name", point.label.c_str());
    feature.SetStyleString(KmlSiteStyle(point.cell).c_str());
  }
  feature.SetField("site", point.site.c_str());
  feature.SetField("region", point.region.c_str());
  feature.SetField("cell", point.cell.c_str());
  feature.SetField("label", point.label.c_str());
  feature.SetField("easting", point.easting);
  feature.SetField("northing", point.northing);
  feature.SetField("unclear", point.unclear ? 1 : 0);
  if (format_ == MapFormat::kGpkg) regions_.insert(point.region);
  return file_.Add(layer_, feature);
}

Status SiteExportWriter::Commit() {
  // Released before the dataset that owns the layer is closed.
  feature_.reset();
  if (format_ == MapFormat::kGpkg) {
    const std::vector<std::string> regions(regions_.begin(), regions_.end());
    // Must come before the file's Commit, which closes the dataset, and after the last point, when
    // the regions are complete.
    if (Status s = file_.WriteDefaultStyle("sites", RegionStyleQml(regions), RegionStyleSld("sites", regions));
        !s.ok())
      return s;
  }
  return file_.Commit();
}

}  // namespace daviderez
