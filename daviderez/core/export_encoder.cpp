/*
 * Holds what depends on the choice of export format, so a new format needs a branch in each of the
 * three functions.
 */
#include "daviderez/core/export_encoder.h"

#include "daviderez/core/geojson_encoder.h"
#include "daviderez/core/gpx_encoder.h"
#include "daviderez/core/kml_encoder.h"

namespace daviderez {

// The match is exact and letter case counts: "KML" gives no format.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  if (name == "geojson") return ExportFormat::kGeoJson;
  if (name == "kml") return ExportFormat::kKml;
  if (name == "gpx") return ExportFormat::kGpx;
  return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kGeoJson: return ".geojson";
    case ExportFormat::kKml: return ".kml";
    case ExportFormat::kGpx: return ".gpx";
  }
  // Reached only for a value outside the enumerators, as is the null pointer in MakeExportEncoder.
  return "";
}

std::unique_ptr<ExportEncoder> MakeExportEncoder(ExportFormat format) {
  switch (format) {
    case ExportFormat::kGeoJson: return std::make_unique<GeoJsonEncoder>();
    case ExportFormat::kKml: return std::make_unique<KmlEncoder>();
    case ExportFormat::kGpx: return std::make_unique<GpxEncoder>();
  }
  return nullptr;
}

}  // namespace daviderez
