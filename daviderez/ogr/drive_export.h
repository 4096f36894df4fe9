#pragma once
// Writes the points of a track run (drive_points.h) as a file that GIS and
// map programs open, through GDAL's OGR library, in WGS84 (EPSG:4326):
//   gpkg     one layer "drive", with a default QGIS style (map_style.h)
//            in its "layer_styles" table, so that the points show coloured
//            by class as soon as the file is opened
//   geojson  one FeatureCollection of the points
//   kml      a folder of points per drawn class, each in its class colour
//            (inline styles, no icon from elsewhere), and the route as lines
//   gpx      one track, one segment per DrivePoint::segment, a time at every
//            point and the values in its extensions; a waypoint per note
//   csv      one line per point, comma-separated UTF-8 with a header line
// A layer is written in one pass over the points, and some formats need
// several (GPX writes its waypoints before its track): the caller runs the
// points once per pass (passes()), handing each to Write. The output
// replaces its file only at Commit; until then the target stays as it was.
// Not thread-safe; not copyable.

#include <functional>
#include <memory>
#include <string>

#include "common/core/status.h"
#include "daviderez/core/colour_classes.h"
#include "daviderez/core/drive_points.h"
#include "daviderez/ogr/map_file.h"

namespace daviderez {

// What the style and the KML folders call the classes.
struct ClassLegend {
  Borders borders;
  ClassColours class_colours;
  DataSource data_source = DataSource::kRxLev;
};

struct PointFieldIndex;

class DriveExportWriter {
 public:
  DriveExportWriter(MapFormat format, ClassLegend legend);
  DriveExportWriter(const DriveExportWriter&) = delete;
  DriveExportWriter& operator=(const DriveExportWriter&) = delete;

  // Starts the output at `path`, named `title` inside (the log's name).
  common::Status Open(const std::string& path, const std::string& title);
  int passes() const;
  // Starts pass `pass` (0 .. passes() - 1).
  common::Status BeginPass(int pass);
  // Writes `point` when the current pass's layer takes it.
  common::Status Write(const DrivePoint& point);
  // Ends the last pass, closes the file and puts it in place.
  common::Status Commit();
  // Drops the output; the target stays as it was.
  void Abort() { file_.Abort(); }

 private:
  common::Status WriteRoutePoint(const DrivePoint& point);
  common::Status EndRoute();

  MapFormat format_;
  ClassLegend legend_;
  MapFile file_;
  std::string title_;
  OGRLayer* layer_ = nullptr;  // the current pass's; none when it writes nothing
  std::unique_ptr<OGRFeature> feature_;
  std::shared_ptr<const PointFieldIndex> fields_;  // of layer_'s fields
  int pass_ = -1;
  int kml_class_ = 0;       // the class of the KML folder being written; 0: the route
  OGRLineString route_;     // the KML route's current segment
  int route_segment_ = 0;
};

// A whole export: the track run of `run` and `record` (none of its files
// written), once per pass of the format, into `path`. `result.run` is the
// last pass's run; `status` the first error (the run's own, or a write's),
// Ok when the file is in place. A stop asked for (kStopped) or a missing
// log (kNoInput) leaves the target as it was.
struct DriveExportResult {
  TrackRunResult run;
  common::Status status;
  DrivePointCounts counts;
};
DriveExportResult WriteDriveExport(const TrackRunSettings& run, const TrackRecordSettings& record,
                                   MapFormat format, const std::string& path,
                                   const std::function<bool()>& stop_requested = {});

// Where an export of the log at `log_path` goes unless another file is
// named: the log's name with the format's ending instead of its own.
std::string ExportBesideLog(const std::string& log_path, MapFormat format);

}  // namespace daviderez
