/*
 * Wraps one GDAL dataset from creation to the final rename. The calls go in order: Open, then for
 * each layer CreateLayer, its fields, an optional BeginTransaction and Add for each feature, and
 * at last Commit. Two members tell what is still to be cleaned up: dataset_ is set while the file
 * is open, and temporary_ while a temporary file may exist. A Commit that fails leaves temporary_
 * set, so the Abort in the destructor removes the file.
 */
#include "daviderez/ogr/map_file.h"

#include <filesystem>
#include <random>

namespace daviderez {

using common::Status;

namespace {

// The first ending of each list also ends the temporary file's name, so no list may be empty.
constexpr std::string_view kGpkgEndings[] = {".gpkg"};
constexpr std::string_view kGeoJsonEndings[] = {".geojson", ".json"};
constexpr std::string_view kKmlEndings[] = {".kml"};
constexpr std::string_view kGpxEndings[] = {".gpx"};
constexpr std::string_view kCsvEndings[] = {".csv"};

const char* DriverName(MapFormat format) {
  switch (format) {
    case MapFormat::kGpkg: return "GPKG";
    case MapFormat::kGeoJson: return "GeoJSON";
    case MapFormat::kKml: return "LIBKML";  // folders keep their names, styles stay inline
    case MapFormat::kGpx: return "GPX";
    case MapFormat::kCsv: return "CSV";
  }
  return "";
}

// "out/run.gpkg" becomes something like "out/.run.gpkg.tmp-x7k2ab.gpkg". It lies in the target's
// own folder, so that the rename in Commit stays within one file system.
std::string TemporaryPath(const std::string& target, std::string_view ending) {
  const std::filesystem::path path(target);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kLetters[random() % 36];
  return (path.parent_path() / ("." + path.filename().string() + ".tmp-" + tag + std::string(ending)))
      .string();
}

// The five drivers alone: registering all of GDAL's costs some 10 MB.
void RegisterDrivers() {
  // The static's initialiser runs once per process; later calls find it done.
  static const bool registered = [] {
    RegisterOGRGeoPackage();
    RegisterOGRGeoJSON();
    RegisterOGRLIBKML();
    RegisterOGRGPX();
    RegisterOGRCSV();
    return true;
  }();
  (void)registered;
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

void AddField(OGRLayer* layer, const char* name, OGRFieldType type, OGRFieldSubType subtype) {
  OGRFieldDefn field(name, type);
  field.SetSubType(subtype);
  layer->CreateField(&field);
}

Status MapFile::Error(std::string_view fallback) const {
  // This is GDAL's last message, whichever call left it. Callers therefore run CPLErrorReset
  // before the step they report on, and an empty message gives way to `fallback`.
  const char* message = CPLGetLastErrorMsg();
  return Status::IoError("Cannot write file " + target_ + ": " +
                         (message && *message ? std::string(message) : std::string(fallback)));
}

Status MapFile::Open(const std::string& path, MapFormat format) {
  // Drops an output left from an earlier Open, so the object can be used again.
  Abort();
  RegisterDrivers();
  // Keeps GDAL from printing; the text is still there for CPLGetLastErrorMsg. The handler stays
  // installed after Open.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  target_ = path;
  // As every file the suite replaces: one without any write permission bit
  // is read-only, for root too, and a replaced one keeps its bits.
  namespace fs = std::filesystem;
  // With an error code, a target that does not exist yet is no exception but simply not a regular
  // file, and skips the check below.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  kept_permissions_.reset();
  if (fs::is_regular_file(status)) {
    // Mode 0444 is refused here, while 0644 passes and is kept for the new file.
    if ((status.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write)) == fs::perms::none)
      return Status::IoError("Cannot write file " + path + ": it is read-only");
    kept_permissions_ = status.permissions();
  }
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(DriverName(format));
  if (!driver) return Status::IoError(std::string("GDAL has no ") + DriverName(format) + " driver");
  wgs84_.SetWellKnownGeogCS("EPSG:4326");
  // EPSG:4326 itself puts latitude first. This setting makes x the longitude and y the latitude,
  // as the exporters build their points; without it the two could be swapped.
  wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // Set before Create, so that Abort can also remove a file the driver only half made.
  temporary_ = TemporaryPath(path, MapFormatEndings(format)[0]);
  char** options = nullptr;
  // Without this option the GPX driver refuses fields outside the GPX schema. For the other
  // formats the list stays null, which CSLDestroy accepts.
  if (format == MapFormat::kGpx) options = CSLSetNameValue(options, "GPX_USE_EXTENSIONS", "YES");
  CPLErrorReset();
  // No raster size, no bands and an unknown pixel type are how GDAL is asked for a vector dataset.
  dataset_ = driver->Create(temporary_.c_str(), 0, 0, 0, GDT_Unknown, options);
  CSLDestroy(options);
  if (dataset_) return Status::Ok();
  // The message is taken before Abort, whose own GDAL calls could change it.
  Status failed = Error("cannot create it");
  Abort();
  return failed;
}

common::StatusOr<OGRLayer*> MapFile::CreateLayer(const std::string& name, OGRwkbGeometryType type,
                                                 CSLConstList options) {
  // The layer before must be committed first, as its transaction would otherwise still be open
  // while the new layer is made.
  if (Status s = EndTransaction(); !s.ok()) return s;
  CPLErrorReset();
  OGRLayer* layer = dataset_->CreateLayer(name.c_str(), type == wkbNone ? nullptr : &wgs84_, type,
                                          const_cast<char**>(options));
  if (layer == nullptr) return Error("the driver refused the layer " + name);
  return layer;
}

void MapFile::BeginTransaction() {
  // Drivers without transactions (GeoJSON, CSV) write as they go.
  in_transaction_ = dataset_->StartTransaction() == OGRERR_NONE;
}

Status MapFile::EndTransaction() {
  if (!in_transaction_) return Status::Ok();
  // Cleared before the commit, so a commit that fails is not tried a second time.
  in_transaction_ = false;
  return dataset_->CommitTransaction() == OGRERR_NONE ? Status::Ok() : Error("commit failed");
}

Status MapFile::Add(OGRLayer* layer, OGRFeature& feature) {
  // CreateFeature stores the new id in the feature. As callers reuse one feature for many points,
  // the id is cleared so that the driver assigns a fresh one each time.
  feature.SetFID(OGRNullFID);
  return layer->CreateFeature(&feature) == OGRERR_NONE ? Status::Ok() : Error("write failed");
}

Status MapFile::WriteDefaultStyle(const std::string& layer, const std::string& qml,
                                  const std::string& sld) {
  // QGIS looks for this table and these column names, so they must stay exactly as they are. The
  // table has no geometry, hence wkbNone.
  common::StatusOr<OGRLayer*> created = CreateLayer("layer_styles", wkbNone, nullptr);
  if (!created.ok()) return created.status();
  OGRLayer* styles = *created;
  for (const char* name : {"f_table_catalog", "f_table_schema", "f_table_name", "f_geometry_column",
                           "styleName", "styleQML", "styleSLD"})
    AddField(styles, name, OFTString);
  AddField(styles, "useAsDefault", OFTInteger, OFSTBoolean);
  for (const char* name : {"description", "owner", "ui"}) AddField(styles, name, OFTString);
  AddField(styles, "update_time", OFTDateTime);
  OGRFeature style(styles->GetLayerDefn());
  style.SetField("f_table_catalog", "");
  style.SetField("f_table_schema", "");
  style.SetField("f_table_name", layer.c_str());
  // "geom" is the GeoPackage driver's default geometry column, which the layers here keep. The
  // style is matched by table and column, so a layer with another column name would open without
  // it.
  style.SetField("f_geometry_column", "geom");
  style.SetField("styleName", layer.c_str());
  style.SetField("styleQML", qml.c_str());
  style.SetField("styleSLD", sld.c_str());
  style.SetField("useAsDefault", 1);
  style.SetField("description", "written with the layer");
  return Add(styles, style);
}

Status MapFile::Commit() {
  if (Status s = EndTransaction(); !s.ok()) return s;
  // Closing writes out what is still buffered, and its errors are read from GDAL's last error. The
  // reset keeps an older error from being taken for one of the close.
  CPLErrorReset();
  GDALClose(dataset_);
  dataset_ = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure) return Error("close failed");
  std::error_code error;
  // The bits are set before the rename, so the file already has them when it appears under the
  // target's name.
  if (kept_permissions_) std::filesystem::permissions(temporary_, *kept_permissions_, error);
  std::filesystem::rename(temporary_, target_, error);
  if (error) return Status::IoError("Cannot write file " + target_ + ": " + error.message());
  // The file now belongs to the target, and with the name cleared a later Abort has nothing to
  // delete.
  temporary_.clear();
  return Status::Ok();
}

void MapFile::Abort() {
  // Closed before its files are removed. After a successful Commit, or a second call, both members
  // are empty and nothing happens.
  if (dataset_) GDALClose(dataset_);
  dataset_ = nullptr;
  in_transaction_ = false;
  if (temporary_.empty()) return;
  std::error_code error;
  // The empty suffix is the file itself; the others are the side files SQLite may leave beside a
  // GeoPackage. Removing one that does not exist does nothing.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(temporary_ + suffix, error);
  temporary_.clear();
}

}  // namespace daviderez
