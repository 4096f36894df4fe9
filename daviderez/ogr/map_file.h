#pragma once
// One file for GIS and map programs written through GDAL's OGR library, in
// WGS84 (EPSG:4326): created under a temporary name beside its target (with
// the format's ending, which some drivers go by) and renamed over the
// target at Commit, so that until then the target stays as it was. A target
// without any write permission bit is never replaced (for root neither), and
// one that is replaced keeps its permission bits. GDAL's messages go into the
// errors, not to the terminal. Not thread-safe; not copyable.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/core/status.h"

namespace daviderez {

enum class MapFormat { kGpkg, kGeoJson, kKml, kGpx, kCsv };

// "gpkg", "geojson", "kml", "gpx" or "csv"; none for anything else.
std::optional<MapFormat> MapFormatNamed(std::string_view name);
// The endings a file of the format may have, the usual one first (".gpkg").
std::span<const std::string_view> MapFormatEndings(MapFormat format);

// Adds a field of `type` to `layer`.
void AddField(OGRLayer* layer, const char* name, OGRFieldType type,
              OGRFieldSubType subtype = OFSTNone);

class MapFile {
 public:
  MapFile() = default;
  ~MapFile() { Abort(); }
  MapFile(const MapFile&) = delete;
  MapFile& operator=(const MapFile&) = delete;

  // GPX files are written with their extra fields as extensions.
  common::Status Open(const std::string& path, MapFormat format);
  // A new layer in WGS84 (none for wkbNone), owned by the file; an error
  // when the driver refuses it. Ends a transaction of the layer before.
  common::StatusOr<OGRLayer*> CreateLayer(const std::string& name, OGRwkbGeometryType type,
                                          CSLConstList options);
  // Starts a transaction where the driver has them (GeoPackage), which
  // makes a long layer fast; Commit and CreateLayer end it.
  void BeginTransaction();
  common::Status Add(OGRLayer* layer, OGRFeature& feature);
  // The GeoPackage's "layer_styles" row that makes `qml` (and `sld`) the
  // default style of `layer` in QGIS.
  common::Status WriteDefaultStyle(const std::string& layer, const std::string& qml,
                                   const std::string& sld);
  common::Status Commit();
  void Abort();

  // "Cannot write file TARGET: " and GDAL's last message or `fallback`.
  common::Status Error(std::string_view fallback) const;

 private:
  common::Status EndTransaction();

  std::string target_;
  std::string temporary_;
  GDALDataset* dataset_ = nullptr;
  OGRSpatialReference wgs84_;
  bool in_transaction_ = false;
  std::optional<std::filesystem::perms> kept_permissions_;  // of the target replaced
};

}  // namespace daviderez
