#include "daviderez/ogr/drive_export.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/export_text.h"
#include "daviderez/core/map_style.h"

namespace daviderez {

using common::Status;

namespace {

constexpr std::string_view kGpkgEndings[] = {".gpkg"};
constexpr std::string_view kGeoJsonEndings[] = {".geojson", ".json"};
constexpr std::string_view kKmlEndings[] = {".kml"};
constexpr std::string_view kGpxEndings[] = {".gpx"};
constexpr std::string_view kCsvEndings[] = {".csv"};

const char* DriverName(MapFormat format) {
  switch (format) {
    case MapFormat::kGpkg: return "GPKG";
    case MapFormat::kGeoJson: return "GeoJSON";
    case MapFormat::kKml: return "LIBKML";
    case MapFormat::kGpx: return "GPX";
    case MapFormat::kCsv: return "CSV";
  }
  return "";
}

// GDAL's last message, or `fallback` when it gave none.
std::string GdalError(std::string_view fallback) {
  const char* message = CPLGetLastErrorMsg();
  return message && *message ? message : std::string(fallback);
}

// A name beside `target` for the file being written, with the target's
// ending, which some drivers go by.
std::string TemporaryPath(const std::string& target, std::string_view ending) {
  const std::filesystem::path path(target);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kLetters[random() % 36];
  return (path.parent_path() / ("." + path.filename().string() + ".tmp-" + tag + std::string(ending)))
      .string();
}

void AddField(OGRLayer* layer, const char* name, OGRFieldType type,
              OGRFieldSubType subtype = OFSTNone) {
  OGRFieldDefn field(name, type);
  field.SetSubType(subtype);
  layer->CreateField(&field);
}

// The point fields, in the order a reader lists them.
void AddPointFields(OGRLayer* layer, MapFormat format) {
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
  if (format == MapFormat::kGpx) AddField(layer, "segment", OFTInteger);
}

void SetOptional(OGRFeature& feature, const char* name, const std::optional<int32_t>& value) {
  if (value)
    feature.SetField(name, *value);
  else
    feature.SetFieldNull(feature.GetFieldIndex(name));
}

void FillPointFields(OGRFeature& feature, const DrivePoint& point, MapFormat format) {
  if (format == MapFormat::kCsv) {
    feature.SetField("longitude", point.longitude);
    feature.SetField("latitude", point.latitude);
  }
  feature.SetField("line", static_cast<int>(point.line));
  if (point.time.empty())
    feature.SetFieldNull(feature.GetFieldIndex("time"));
  else
    feature.SetField("time", point.time.c_str());
  feature.SetField("network", point.network.c_str());
  SetOptional(feature, "rxlev_dbm", point.rxlev_dbm);
  SetOptional(feature, "rxqual", point.rxqual);
  feature.SetField("class", point.colour_class);
  feature.SetField("colour", ColourNameOf(point.colour_code).c_str());
  const ColourCode* colour = ColourOf(point.colour_code);
  feature.SetField("colour_rgb", colour ? RgbText(colour->rgb).c_str() : "");
  feature.SetField("note", point.note.c_str());
  feature.SetField("overlay", point.overlay.c_str());
  feature.SetField("symbol", static_cast<int>(point.symbol));
  if (format == MapFormat::kGpx) feature.SetField("segment", point.segment);
}

// The KML route: a thin grey line under the dots.
constexpr const char* kRouteStyle = "PEN(c:#606060,w:2px)";

// A colour as OGR's style strings write it.
std::string KmlColour(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

}  // namespace

std::optional<MapFormat> MapFormatNamed(std::string_view name) {
  if (name == "gpkg") return MapFormat::kGpkg;
  if (name == "geojson") return MapFormat::kGeoJson;
  if (name == "kml") return MapFormat::kKml;
  if (name == "gpx") return MapFormat::kGpx;
  if (name == "csv") return MapFormat::kCsv;
  return std::nullopt;
}

std::span<const std::string_view> MapFormatEndings(MapFormat format) {
  switch (format) {
    case MapFormat::kGpkg: return kGpkgEndings;
    case MapFormat::kGeoJson: return kGeoJsonEndings;
    case MapFormat::kKml: return kKmlEndings;
    case MapFormat::kGpx: return kGpxEndings;
    case MapFormat::kCsv: return kCsvEndings;
  }
  return {};
}

struct DriveExportWriter::Output {
  std::string target;
  std::string temporary;
  std::string title;
  GDALDataset* dataset = nullptr;
  OGRSpatialReference wgs84;
  OGRLayer* layer = nullptr;
  std::unique_ptr<OGRFeature> feature;
  int pass = -1;
  int kml_class = 0;        // the class of the KML folder being written; 0: the route
  OGRLineString route;      // the KML route's current segment
  int route_segment = 0;
  bool in_transaction = false;
};

DriveExportWriter::DriveExportWriter(MapFormat format, ClassLegend legend)
    : format_(format), legend_(legend) {}

DriveExportWriter::~DriveExportWriter() { Abort(); }

Status DriveExportWriter::Open(const std::string& path, const std::string& title) {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  out_ = std::make_unique<Output>();
  out_->target = path;
  out_->title = title;
  out_->temporary = TemporaryPath(path, MapFormatEndings(format_)[0]);
  out_->wgs84.importFromEPSG(4326);
  out_->wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (std::error_code error; std::filesystem::exists(path, error) && ::access(path.c_str(), W_OK) != 0)
    return Status::IoError("Cannot write file " + path + ": it is read-only");
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(DriverName(format_));
  if (!driver) return Status::IoError(std::string("GDAL has no ") + DriverName(format_) + " driver");
  char** options = nullptr;
  if (format_ == MapFormat::kGpx) options = CSLSetNameValue(options, "GPX_USE_EXTENSIONS", "YES");
  CPLErrorReset();
  out_->dataset = driver->Create(out_->temporary.c_str(), 0, 0, 0, GDT_Unknown, options);
  CSLDestroy(options);
  if (!out_->dataset) {
    Status failed = Status::IoError("Cannot write file " + path + ": " + GdalError("cannot create it"));
    Abort();
    return failed;
  }
  return Status::Ok();
}

int DriveExportWriter::passes() const {
  switch (format_) {
    case MapFormat::kGpx: return 2;  // waypoints, then the track
    case MapFormat::kKml: return 8;  // classes 1 to 7, then the route
    default: return 1;
  }
}

Status DriveExportWriter::BeginPass(int pass) {
  Output& out = *out_;
  if (Status s = EndTransaction(); !s.ok()) return s;
  out.pass = pass;
  out.layer = nullptr;
  char** options = nullptr;
  std::string name = "drive";
  OGRwkbGeometryType type = wkbPoint;
  if (format_ == MapFormat::kGpkg) {
    options = CSLSetNameValue(options, "IDENTIFIER", out.title.c_str());
  } else if (format_ == MapFormat::kCsv) {
    options = CSLSetNameValue(options, "STRING_QUOTING", "IF_NEEDED");
  } else if (format_ == MapFormat::kGpx) {
    name = pass == 0 ? "waypoints" : "track_points";
  } else if (format_ == MapFormat::kKml) {
    out.kml_class = pass < 7 ? pass + 1 : 0;
    if (out.kml_class != 0 && legend_.class_colours[pass] == 0) return Status::Ok();  // never drawn
    name = out.kml_class != 0 ? "class " + ClassLegendText(out.kml_class, legend_.borders, legend_.data_source)
                              : "route";
    type = out.kml_class != 0 ? wkbPoint : wkbLineString;
  }
  CPLErrorReset();
  out.layer = out.dataset->CreateLayer(name.c_str(), &out.wgs84, type, options);
  CSLDestroy(options);
  if (!out.layer) return Status::IoError("Cannot write file " + out.target + ": " + GdalError("no layer"));
  if (format_ == MapFormat::kGpx) {
    if (pass == 1) {
      AddField(out.layer, "track_fid", OFTInteger);
      AddField(out.layer, "track_seg_id", OFTInteger);
      AddField(out.layer, "time", OFTDateTime);
      AddPointFields(out.layer, format_);
    } else {
      AddField(out.layer, "name", OFTString);
      AddField(out.layer, "time", OFTDateTime);
      AddField(out.layer, "desc", OFTString);
    }
  } else if (format_ != MapFormat::kKml || out.kml_class != 0) {
    AddPointFields(out.layer, format_);
  }
  out.feature = std::make_unique<OGRFeature>(out.layer->GetLayerDefn());
  // Drivers without transactions (GeoJSON, CSV) write as they go.
  out.in_transaction = out.dataset->StartTransaction() == OGRERR_NONE;
  return Status::Ok();
}

namespace {

// Adds `feature` to `layer`; an error naming `target` when it fails.
Status Create(OGRLayer* layer, OGRFeature& feature, const std::string& target) {
  feature.SetFID(OGRNullFID);
  if (layer->CreateFeature(&feature) != OGRERR_NONE)
    return Status::IoError("Cannot write file " + target + ": " + GdalError("write failed"));
  return Status::Ok();
}

}  // namespace

Status DriveExportWriter::Write(const DrivePoint& point) {
  Output& out = *out_;
  if (!out.layer) return Status::Ok();
  OGRFeature& feature = *out.feature;
  if (format_ == MapFormat::kKml && out.kml_class == 0) {
    if (point.segment != out.route_segment && out.route.getNumPoints() > 0) {
      feature.SetGeometry(&out.route);
      feature.SetStyleString(kRouteStyle);
      if (Status s = Create(out.layer, feature, out.target); !s.ok()) return s;
      out.route.empty();
    }
    out.route_segment = point.segment;
    out.route.addPoint(point.longitude, point.latitude);
    return Status::Ok();
  }
  if (format_ == MapFormat::kKml && point.colour_class != out.kml_class) return Status::Ok();
  if (format_ == MapFormat::kGpx && out.pass == 0 && point.note.empty()) return Status::Ok();
  OGRPoint position(point.longitude, point.latitude);
  feature.SetGeometry(&position);
  if (format_ == MapFormat::kGpx && out.pass == 0) {
    feature.SetField("name", point.note.c_str());
    if (!point.time.empty()) feature.SetField("time", point.time.c_str());
    feature.SetField("desc", ("line " + std::to_string(point.line) + ", " +
                              ClassLegendText(point.colour_class, legend_.borders, legend_.data_source))
                                 .c_str());
    return Create(out.layer, feature, out.target);
  }
  FillPointFields(feature, point, format_);
  if (format_ == MapFormat::kGpx) {
    feature.SetField("track_fid", 0);
    feature.SetField("track_seg_id", point.segment - 1);
  }
  if (format_ == MapFormat::kKml) {
    const ColourCode* colour = ColourOf(point.colour_code);
    const std::string rgb = KmlColour(colour ? colour->rgb : 0);
    feature.SetField("Name", "");
    feature.SetStyleString(("SYMBOL(c:" + rgb + ",s:1)").c_str());
  }
  return Create(out.layer, feature, out.target);
}

// The table QGIS reads a layer's default style from.
static Status WriteLayerStyle(GDALDataset* dataset, const std::string& layer,
                              const ClassLegend& legend, const std::string& target) {
  OGRLayer* styles = dataset->CreateLayer("layer_styles", nullptr, wkbNone, nullptr);
  if (!styles) return Status::IoError("Cannot write file " + target + ": " + GdalError("no style table"));
  AddField(styles, "f_table_catalog", OFTString);
  AddField(styles, "f_table_schema", OFTString);
  AddField(styles, "f_table_name", OFTString);
  AddField(styles, "f_geometry_column", OFTString);
  AddField(styles, "styleName", OFTString);
  AddField(styles, "styleQML", OFTString);
  AddField(styles, "styleSLD", OFTString);
  AddField(styles, "useAsDefault", OFTInteger, OFSTBoolean);
  AddField(styles, "description", OFTString);
  AddField(styles, "owner", OFTString);
  AddField(styles, "ui", OFTString);
  AddField(styles, "update_time", OFTDateTime);
  OGRFeature style(styles->GetLayerDefn());
  style.SetField("f_table_catalog", "");
  style.SetField("f_table_schema", "");
  style.SetField("f_table_name", layer.c_str());
  style.SetField("f_geometry_column", "geom");
  style.SetField("styleName", "classes");
  style.SetField("styleQML",
                 ClassStyleQml(legend.borders, legend.class_colours, legend.data_source).c_str());
  style.SetField("styleSLD",
                 ClassStyleSld(layer, legend.borders, legend.class_colours, legend.data_source).c_str());
  style.SetField("useAsDefault", 1);
  style.SetField("description", "the points coloured by class, as the overlays draw them");
  return Create(styles, style, target);
}

Status DriveExportWriter::Commit() {
  Output& out = *out_;
  if (format_ == MapFormat::kKml && out.layer && out.kml_class == 0 && out.route.getNumPoints() > 0) {
    out.feature->SetGeometry(&out.route);
    out.feature->SetStyleString(kRouteStyle);
    if (Status s = Create(out.layer, *out.feature, out.target); !s.ok()) return s;
  }
  if (Status s = EndTransaction(); !s.ok()) return s;
  if (format_ == MapFormat::kGpkg)
    if (Status s = WriteLayerStyle(out.dataset, "drive", legend_, out.target); !s.ok()) return s;
  out.feature.reset();
  CPLErrorReset();
  GDALClose(out.dataset);
  out.dataset = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure)
    return Status::IoError("Cannot write file " + out.target + ": " + GdalError("close failed"));
  std::error_code error;
  std::filesystem::rename(out.temporary, out.target, error);
  if (error) return Status::IoError("Cannot write file " + out.target + ": " + error.message());
  out_.reset();
  return Status::Ok();
}

Status DriveExportWriter::EndTransaction() {
  Output& out = *out_;
  if (!out.in_transaction) return Status::Ok();
  out.in_transaction = false;
  if (out.dataset->CommitTransaction() != OGRERR_NONE)
    return Status::IoError("Cannot write file " + out.target + ": " + GdalError("commit failed"));
  return Status::Ok();
}

void DriveExportWriter::Abort() {
  if (!out_) return;
  out_->feature.reset();
  if (out_->dataset) GDALClose(out_->dataset);
  std::error_code error;
  std::filesystem::remove(out_->temporary, error);
  std::filesystem::remove(out_->temporary + "-journal", error);
  std::filesystem::remove(out_->temporary + "-wal", error);
  std::filesystem::remove(out_->temporary + "-shm", error);
  out_.reset();
}

}  // namespace daviderez
