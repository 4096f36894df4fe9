#pragma once
// What a map export of a measurement log or of a cell-site list
// ("daviderez export --source" / "--sites") writes, and where.

#include <string>
#include <string_view>

#include "common/core/command_line.h"
#include "daviderez/ogr/map_file.h"

namespace daviderez::cli {

// The format --to names, what the export reads (its settings), and the
// file it writes.
template <typename Input>
struct MapExportSettings {
  MapFormat format = MapFormat::kGpkg;
  Input input;
  std::string output;
};

// The file a map export writes: --output, else the file that option
// `input_option` names with the format's ending (ExportBesideLog).
std::string MapExportOutput(const common::ParsedOptions& options, std::string_view input_option,
                            MapFormat format);

}  // namespace daviderez::cli
