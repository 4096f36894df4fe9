/*
 * Replays a track run once per pass of the format and lets the writer pick the points that pass
 * wants. WriteDriveExport drives it: Open, then BeginPass and a full run for each pass, then
 * Commit, or Abort if anything went wrong. BeginPass makes the layer, its one reusable feature and
 * the table of field indices; Write refills that feature for each point it takes. The KML route is
 * the exception: its points gather in route_ and become a feature only when the segment changes or
 * at Commit.
 */
#include "daviderez/ogr/drive_export.h"

#include <cstdio>
#include <filesystem>

#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/export_text.h"
#include "daviderez/core/map_style.h"

namespace daviderez {

using common::Status;

namespace {

// The point fields, in the order a reader lists them.
void AddPointFields(OGRLayer* layer, MapFormat format) {
  // The CSV layer is created without a geometry column, so the position has to go into two
  // ordinary fields.
  const bool csv = format == MapFormat::kCsv;
  if (csv) {
    AddField(layer, "longitude", OFTReal);
    AddField(layer, "latitude", OFTReal);
  }
  AddField(layer, "line", OFTInteger);
  // KML and CSV take the time as the text ISO 8601 gives it.
  AddField(layer, "time", csv || format == MapFormat::kKml ? OFTString : OFTDateTime);
  AddField(layer, "network", OFTString);
  AddField(layer, "rxlev_dbm", OFTInteger);
  AddField(layer, "rxqual", OFTInteger);
  AddField(layer, "class", OFTInteger);
  AddField(layer, "colour", OFTString);
  AddField(layer, "colour_rgb", OFTString);
  AddField(layer, "note", OFTString);
  AddField(layer, "overlay", OFTString);
  AddField(layer, "symbol", OFTInteger);
  // Other formats have no segment field, which FillPointFields sees as an index of -1.
  if (format == MapFormat::kGpx) AddField(layer, "segment", OFTInteger);
}

}  // namespace

// The point fields' indices in a layer, looked up once: by name, each
// SetField would search the fields.
struct PointFieldIndex {
  // The names must match those given to AddField, since a field that is not found gets -1. The
  // struct stays outside the unnamed namespace because drive_export.h declares it and holds a
  // shared_ptr to it.
  explicit PointFieldIndex(const OGRFeatureDefn& defn)
      : longitude(defn.GetFieldIndex("longitude")), latitude(defn.GetFieldIndex("latitude")),
        line(defn.GetFieldIndex("line")), time(defn.GetFieldIndex("time")),
        network(defn.GetFieldIndex("network")), rxlev_dbm(defn.GetFieldIndex("rxlev_dbm")),
        rxqual(defn.GetFieldIndex("rxqual")), colour_class(defn.GetFieldIndex("class")),
        colour(defn.GetFieldIndex("colour")), colour_rgb(defn.GetFieldIndex("colour_rgb")),
        note(defn.GetFieldIndex("note")), overlay(defn.GetFieldIndex("overlay")),
        symbol(defn.GetFieldIndex("symbol")), segment(defn.GetFieldIndex("segment")),
        track_fid(defn.GetFieldIndex("track_fid")), track_seg_id(defn.GetFieldIndex("track_seg_id")) {}
  int longitude, latitude, line, time, network, rxlev_dbm, rxqual, colour_class, colour, colour_rgb,
      note, overlay, symbol, segment, track_fid, track_seg_id;
};

namespace {

// A missing value is written as null rather than skipped: the feature is reused, so the value of
// the point before would otherwise stay in it.
void SetOptional(OGRFeature& feature, int index, const std::optional<int32_t>& value) {
  if (value)
    feature.SetField(index, *value);
  else
    feature.SetFieldNull(index);
}

// Fills the fields the layer has (an index of -1 is a field it lacks).
void FillPointFields(OGRFeature& feature, const PointFieldIndex& field, const DrivePoint& point) {
  // The two coordinate fields are added together, so one test covers both.
  if (field.longitude >= 0) {
    feature.SetField(field.longitude, point.longitude);
    feature.SetField(field.latitude, point.latitude);
  }
  feature.SetField(field.line, static_cast<int>(point.line));
  if (point.time.empty())
    feature.SetFieldNull(field.time);
  else
    feature.SetField(field.time, point.time.c_str());
  feature.SetField(field.network, point.network.c_str());
  SetOptional(feature, field.rxlev_dbm, point.rxlev_dbm);
  SetOptional(feature, field.rxqual, point.rxqual);
  feature.SetField(field.colour_class, point.colour_class);
  // A code without a table entry gives a null pointer: the name then comes from ColourNameOf and
  // the RGB text stays empty.
  const ColourCode* colour = ColourOf(point.colour_code);
  feature.SetField(field.colour, colour ? colour->name.data() : ColourNameOf(point.colour_code).c_str());
  feature.SetField(field.colour_rgb, colour ? RgbText(colour->rgb).c_str() : "");
  feature.SetField(field.note, point.note.c_str());
  feature.SetField(field.overlay, point.overlay.c_str());
  feature.SetField(field.symbol, static_cast<int>(point.symbol));
  if (field.segment >= 0) feature.SetField(field.segment, point.segment);
  // Present only in the GPX track layer. All points go into track 0, and the segment number is
  // shifted down by one: segment 3 is written as track_seg_id 2.
  if (field.track_fid >= 0) {
    feature.SetField(field.track_fid, 0);
    feature.SetField(field.track_seg_id, point.segment - 1);
  }
}

// The KML route: a thin grey line under the dots.
constexpr const char* kRouteStyle = "PEN(c:#606060,w:2px)";

// A dot's KML style: the viewer's own point icon in the class colour; no
// icon file, so nothing is fetched.
std::string KmlDotStyle(int colour_code) {
  // An unknown code is drawn black (#000000). The six-digit padding matters, as 0xFF must come out
  // as #0000FF; the whole text is then 21 characters and fits the buffer.
  const ColourCode* colour = ColourOf(colour_code);
  char text[32];
  std::snprintf(text, sizeof text, "SYMBOL(c:#%06X,s:1)", colour ? colour->rgb : 0);
  return text;
}

}  // namespace

DriveExportWriter::DriveExportWriter(MapFormat format, ClassLegend legend)
    : format_(format), legend_(legend) {}

Status DriveExportWriter::Open(const std::string& path, const std::string& title) {
  title_ = title;
  return file_.Open(path, format_);
}

int DriveExportWriter::passes() const {
  switch (format_) {
    case MapFormat::kGpx: return 2;  // waypoints, then the track
    case MapFormat::kKml: return 8;  // classes 1 to 7, then the route
    default: return 1;
  }
}

Status DriveExportWriter::BeginPass(int pass) {
  pass_ = pass;
  // Stays null when this pass is skipped below, which makes Write ignore every point of the run.
  layer_ = nullptr;
  std::string name = "drive";
  OGRwkbGeometryType type = wkbPoint;
  CPLStringList options;
  if (format_ == MapFormat::kGpkg) {
    options.SetNameValue("IDENTIFIER", title_.c_str());
  } else if (format_ == MapFormat::kCsv) {
    options.SetNameValue("STRING_QUOTING", "IF_NEEDED");
  } else if (format_ == MapFormat::kGpx) {
    // The GPX driver decides by these layer names whether a point becomes a waypoint or a track
    // point.
    name = pass == 0 ? "waypoints" : "track_points";
  } else if (format_ == MapFormat::kKml) {
    // Pass 2, for example, writes class 3, whose colour is class_colours[2]; pass 7 gives 0, the
    // route. The test for 0 comes first in the next condition, so the route pass does not index
    // the colours.
    kml_class_ = pass < 7 ? pass + 1 : 0;
    if (kml_class_ != 0 && legend_.class_colours[pass] == 0) return Status::Ok();  // never drawn
    name = kml_class_ != 0
               ? "class " + ClassLegendText(kml_class_, legend_.borders, legend_.data_source)
               : "route";
    type = kml_class_ != 0 ? wkbPoint : wkbLineString;
  }
  // Also commits the transaction of the pass before.
  common::StatusOr<OGRLayer*> layer = file_.CreateLayer(name, type, options.List());
  if (!layer.ok()) return layer.status();
  layer_ = *layer;
  if (format_ == MapFormat::kGpx && pass == 0) {
    AddField(layer_, "name", OFTString);
    AddField(layer_, "time", OFTDateTime);
    AddField(layer_, "desc", OFTString);
  } else if (format_ == MapFormat::kGpx) {
    // The GPX driver sorts points into tracks and segments by these two fields.
    AddField(layer_, "track_fid", OFTInteger);
    AddField(layer_, "track_seg_id", OFTInteger);
    AddPointFields(layer_, format_);
  } else if (format_ != MapFormat::kKml || kml_class_ != 0) {
    AddPointFields(layer_, format_);
  }
  // Made only after all fields are added, because a feature takes its set of fields from the layer
  // definition when it is constructed. The same holds for the index table.
  feature_ = std::make_unique<OGRFeature>(layer_->GetLayerDefn());
  fields_ = std::make_shared<const PointFieldIndex>(*layer_->GetLayerDefn());
  file_.BeginTransaction();
  return Status::Ok();
}

Status DriveExportWriter::WriteRoutePoint(const DrivePoint& point) {
  // A new segment number closes the line gathered so far, so the route does not jump across the
  // gap. On the first point the line is still empty and EndRoute does nothing.
  if (point.segment != route_segment_)
    if (Status s = EndRoute(); !s.ok()) return s;
  route_segment_ = point.segment;
  route_.addPoint(point.longitude, point.latitude);
  return Status::Ok();
}

Status DriveExportWriter::EndRoute() {
  if (route_.getNumPoints() == 0) return Status::Ok();
  // SetGeometry copies the line, so route_ can be emptied for the next segment before the feature
  // is written.
  feature_->SetGeometry(&route_);
  feature_->SetStyleString(kRouteStyle);
  route_.empty();
  return file_.Add(layer_, *feature_);
}

Status DriveExportWriter::Write(const DrivePoint& point) {
  if (!layer_) return Status::Ok();
  OGRFeature& feature = *feature_;
  if (format_ == MapFormat::kKml && kml_class_ == 0) return WriteRoutePoint(point);
  // Each class pass sees all points and keeps its own. A point whose class has no folder shows up
  // in the route alone.
  if (format_ == MapFormat::kKml && point.colour_class != kml_class_) return Status::Ok();
  // The waypoint pass takes only points with a note, which becomes the waypoint's name.
  if (format_ == MapFormat::kGpx && pass_ == 0 && point.note.empty()) return Status::Ok();
  OGRPoint position(point.longitude, point.latitude);
  feature.SetGeometry(&position);
  if (format_ == MapFormat::kGpx && pass_ == 0) {
    feature.SetField("name", point.note.c_str());
    if (!point.time.empty()) feature.SetField("time", point.time.c_str());
    const std::string description =
        "line " + std::to_string(point.line) + ", " +
        ClassLegendText(point.colour_class, legend_.borders, legend_.data_source);
    feature.SetField("desc", description.c_str());
    return file_.Add(layer_, feature);
  }
  FillPointFields(feature, *fields_, point);
  if (format_ == MapFormat::kKml) feature.SetStyleString(KmlDotStyle(point.colour_code).c_str());
  return file_.Add(layer_, feature);
}

Status DriveExportWriter::Commit() {
  // No further point will arrive to trigger the last segment's line, so it is flushed here. It
  // needs feature_ and must come before the reset.
  if (format_ == MapFormat::kKml && layer_ && kml_class_ == 0)
    if (Status s = EndRoute(); !s.ok()) return s;
  // The feature refers to the layer's definition, so it is released before the dataset is closed.
  feature_.reset();
  // Follows the last point, since creating the style table ends the transaction of the "drive"
  // layer.
  if (format_ == MapFormat::kGpkg)
    if (Status s = file_.WriteDefaultStyle(
            "drive", ClassStyleQml(legend_.borders, legend_.class_colours, legend_.data_source),
            ClassStyleSld("drive", legend_.borders, legend_.class_colours, legend_.data_source));
        !s.ok())
      return s;
  return file_.Commit();
}

DriveExportResult WriteDriveExport(const TrackRunSettings& run, const TrackRecordSettings& record,
                                   MapFormat format, const std::string& path,
                                   const std::function<bool()>& stop_requested) {
  DriveExportResult result;
  DriveExportWriter writer(format, {record.borders, record.class_colours, record.data_source});
  Status& s = result.status;
  // The title is the log's name without folder and last ending: "logs/a.b.log" gives "a.b".
  s = writer.Open(path, std::filesystem::path(run.log_path).stem().string());
  for (int pass = 0; s.ok() && pass < writer.passes(); ++pass) {
    s = writer.BeginPass(pass);
    if (!s.ok()) break;
    FixedTrackSettings settings(record);
    // Counts start from zero in each pass, so the result holds those of one run over the log and
    // not a sum over the passes.
    result.counts = {};
    result.run = CollectDrivePoints(run, settings, [&](const DrivePoint& point) { return writer.Write(point); },
                                    result.counts, stop_requested);
    if (result.run.outcome != TrackRunResult::Outcome::kConverted) s = result.run.status;
  }
  // The outcome is tested beside the status, so a run that ended without converting never replaces
  // the target, even if its status is Ok.
  if (s.ok() && result.run.outcome == TrackRunResult::Outcome::kConverted) s = writer.Commit();
  if (!s.ok() || result.run.outcome != TrackRunResult::Outcome::kConverted) writer.Abort();
  return result;
}

std::string ExportBesideLog(const std::string& log_path, MapFormat format) {
  std::filesystem::path path(log_path);
  // For GPX, "logs/trip.log" becomes "logs/trip.gpx"; a name without an ending just gains one.
  path.replace_extension(std::string(MapFormatEndings(format)[0]));
  return path.string();
}

}  // namespace daviderez
