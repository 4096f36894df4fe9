#pragma once
// "daviderez export --source LOG [track options] --to FORMAT [--output FILE]":
// the points that the track run with the same options draws, written for
// GIS and map programs (daviderez/ogr/drive_export.h). The export command
// (export_command.h) hands its options here when --source is given.

#include <vector>

#include "common/core/command_line.h"
#include "common/core/status.h"
#include "daviderez/cli/track_options.h"
#include "daviderez/cli/map_export_settings.h"

namespace daviderez::cli {

// The track options an export of a log takes (no picture, no folder).
std::vector<common::OptionSpec> DriveExportOptions();
// True when `options` asks for an export of a log rather than of overlays.
bool IsDriveExport(const common::ParsedOptions& options);

// An export of a log: the track run's settings.
using DriveExportSettings = MapExportSettings<TrackCommandSettings>;
// The export's settings from `options`, or an InvalidArgument for a usage
// error.
common::StatusOr<DriveExportSettings> ReadDriveExport(const common::ParsedOptions& options);
// Runs it; the exit code.
int RunDriveExport(const DriveExportSettings& settings);

}  // namespace daviderez::cli
