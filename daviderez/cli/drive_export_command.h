#pragma once
// "daviderez export --source LOG [track options] --to FORMAT [--output FILE]":
// the points that the track run with the same options draws, written for
// GIS and map programs (daviderez/ogr/drive_export.h). The export command
// (export_command.h) hands its options here when --source is given.

#include <vector>

#include "common/core/command_line.h"

namespace daviderez::cli {

// The track options an export of a log takes (no picture, no folder).
std::vector<common::OptionSpec> DriveExportOptions();
// True when `options` asks for an export of a log rather than of overlays.
bool IsDriveExport(const common::ParsedOptions& options);
// The usage checks of such an export; Ok, or an InvalidArgument.
common::Status CheckDriveExport(const common::ParsedOptions& options);
// Runs it; the exit code.
int RunDriveExport(const common::ParsedOptions& options);

}  // namespace daviderez::cli
