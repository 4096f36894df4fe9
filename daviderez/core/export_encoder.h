#pragma once
// The text of one export format for overlay symbols (overlay_reader.h): its
// head, the start and end of each overlay's symbols, one entry per symbol,
// and its tail. OverlayExportWriter (overlay_export.h) puts the text into
// the file; each format is one unit: geojson_encoder.h, kml_encoder.h,
// gpx_encoder.h.
//
// Every method appends to `out`. Coordinates are written as the overlay
// spells them; texts come in as the overlay's 8-bit Latin-1 and go out as
// UTF-8. An encoder keeps what it needs between calls (the current overlay's
// name, whether a separator is due) and is used for one output only. Not
// thread-safe.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "daviderez/core/overlay_reader.h"

namespace daviderez {

enum class ExportFormat { kGeoJson, kKml, kGpx };

// "geojson", "kml" or "gpx"; none for anything else.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// ".geojson", ".kml", ".gpx".
std::string_view ExportExtension(ExportFormat format);

class ExportEncoder {
 public:
  virtual ~ExportEncoder() = default;
  virtual void AppendHead(std::string& out) = 0;
  // Starts the symbols of the overlay whose file name is `source_utf8`.
  virtual void AppendOverlayBegin(std::string& out, std::string_view source_utf8) = 0;
  virtual void AppendSymbol(std::string& out, const PlacedSymbol& symbol) = 0;
  virtual void AppendOverlayEnd(std::string& out) = 0;
  virtual void AppendTail(std::string& out) = 0;
};

// A new encoder for `format`, for one output.
std::unique_ptr<ExportEncoder> MakeExportEncoder(ExportFormat format);

}  // namespace daviderez
