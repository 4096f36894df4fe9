/*
 * Picks the path a map export writes, building the fallback from the input option's value whether
 * or not --output is given.
 */
#include "daviderez/cli/map_export_settings.h"

#include "daviderez/ogr/drive_export.h"

namespace daviderez::cli {

std::string MapExportOutput(const common::ParsedOptions& options, std::string_view input_option,
                            MapFormat format) {
  return options.Value("output", ExportBesideLog(options.Value(input_option), format));
}

}  // namespace daviderez::cli
