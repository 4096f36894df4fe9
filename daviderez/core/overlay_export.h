#pragma once
// Writes overlay symbols (overlay_reader.h) into one GeoJSON, KML or GPX
// file, so that GIS and map programs can show them. One output holds the
// symbols of one or more overlays, each named as its source. The formats'
// texts are their own units (export_encoder.h); this writer owns the file.
//
// Overlay file names are taken as UTF-8 when they are, otherwise as Latin-1.
// The output replaces its file whole (atomic_file.h): until Commit the
// target stays as it was. Not thread-safe; not copyable.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/core/atomic_file.h"
#include "common/core/status.h"
#include "daviderez/core/export_encoder.h"
#include "daviderez/core/overlay_reader.h"

namespace daviderez {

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
  // Hands what the encoder appended to text_ to the file.
  common::Status Append();

  ExportFormat format_;
  std::unique_ptr<ExportEncoder> encoder_;  // a new one for every output
  common::AtomicFileWriter file_;
  std::string text_;  // what goes out next
  int64_t symbols_written_ = 0;
};

}  // namespace daviderez
