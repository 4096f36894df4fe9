#pragma once
// Writes overlay symbols (overlay_reader.h) as GeoJSON, KML or GPX, so that
// GIS and map programs can show them. One output holds the symbols of one
// or more overlays, each named as its source.
//
// GeoJSON (RFC 7946), one Point feature per symbol, longitude first:
//   {"type":"Feature","geometry":{"type":"Point","coordinates":[9.935168,53.551168]},
//    "properties":{"kind":"marker","colour":{"code":3,"rgb":"#0000FF"},"text":null,
//    "size":16,"symbol":1,"source":"T1 - 26202 - 01.ovl"}}
// "colour" is null without a Col, its "rgb" null for a code outside the table.
//
// KML 2.2: a Document with two shared styles per colour code (a marker's
// dot icon tinted in the code's colour with no label; a text's label in
// that colour with no icon), and one Folder per overlay, named as it, with a
// Placemark per symbol: markers named "Symbol N", texts by their words.
//
// GPX 1.1: a waypoint per symbol, named by its text or "Symbol N", with
// kind and colour in <desc> ("marker, colour 3 blue #0000FF") and the
// overlay's name in <src>.
//
// Coordinates are written as the overlay spells them. Overlay texts are
// 8-bit Latin-1 and come out as UTF-8; file names are taken as UTF-8 when
// they are, otherwise as Latin-1. Characters that XML 1.0 cannot hold (the
// control characters other than TAB) become U+FFFD; JSON escapes them.
//
// The output replaces its file whole (atomic_file.h): until Commit the
// target stays as it was. Not thread-safe; not copyable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/atomic_file.h"
#include "common/core/status.h"
#include "daviderez/core/overlay_reader.h"

namespace daviderez {

enum class ExportFormat { kGeoJson, kKml, kGpx };

// "geojson", "kml" or "gpx"; none for anything else.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// ".geojson", ".kml", ".gpx".
std::string_view ExportExtension(ExportFormat format);

class OverlayExportWriter {
 public:
  explicit OverlayExportWriter(ExportFormat format) : format_(format) {}
  OverlayExportWriter(const OverlayExportWriter&) = delete;
  OverlayExportWriter& operator=(const OverlayExportWriter&) = delete;

  // Starts the output at `path` and writes its head.
  common::Status Open(const std::string& path);
  // Starts the symbols of the overlay called `source_name` (a file name).
  common::Status BeginOverlay(std::string_view source_name);
  common::Status Write(const PlacedSymbol& symbol);
  common::Status EndOverlay();
  // Writes the tail and puts the file in place.
  common::Status Commit();
  // Drops the output; the target stays as it was.
  void Abort() { file_.Abort(); }

  int64_t symbols_written() const { return symbols_written_; }

 private:
  common::Status Append();

  ExportFormat format_;
  common::AtomicFileWriter file_;
  std::string text_;          // what goes out next
  std::string source_;        // the current overlay's name, escaped for the format
  bool first_feature_ = true;  // GeoJSON: no comma before the first feature
  int64_t symbols_written_ = 0;
};

// Appends `utf8` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);
// Appends `utf8` as XML character data, fit for an attribute value too.
void AppendXmlText(std::string& out, std::string_view utf8);

}  // namespace daviderez
