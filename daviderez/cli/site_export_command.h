#pragma once
// "daviderez export --sites LIST [--detailed] [--with-id] --to FORMAT
// [--output FILE]": the sites of a cell-site list, and their cells when
// detailed, written for GIS and map programs (daviderez/ogr/site_export.h).
// The export command (export_command.h) hands its options here when
// --sites is given.

#include <vector>

#include "common/core/command_line.h"
#include "common/core/status.h"
#include "daviderez/core/site_points.h"
#include "daviderez/cli/map_export_settings.h"

namespace daviderez::cli {

// The options only an export of a cell-site list takes.
std::vector<common::OptionSpec> SiteExportOptions();
bool IsSiteExport(const common::ParsedOptions& options);

// An export of a cell-site list: the points it makes of the list.
using SiteExportSettings = MapExportSettings<SitePointSettings>;
// The export's settings from `options`, or an InvalidArgument for a usage
// error.
common::StatusOr<SiteExportSettings> ReadSiteExport(const common::ParsedOptions& options);
// Runs it; the exit code.
int RunSiteExport(const SiteExportSettings& settings);

}  // namespace daviderez::cli
