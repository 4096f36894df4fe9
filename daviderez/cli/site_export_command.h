#pragma once
// "daviderez export --sites LIST [--detailed] [--with-id] --to FORMAT
// [--output FILE]": the sites of a cell-site list, and their cells when
// detailed, written for GIS and map programs (daviderez/ogr/site_export.h).
// The export command (export_command.h) hands its options here when
// --sites is given.

#include <vector>

#include "common/core/command_line.h"

namespace daviderez::cli {

// The options only an export of a cell-site list takes.
std::vector<common::OptionSpec> SiteExportOptions();
bool IsSiteExport(const common::ParsedOptions& options);
// The usage checks of such an export; Ok, or an InvalidArgument.
common::Status CheckSiteExport(const common::ParsedOptions& options);
// Runs it; the exit code.
int RunSiteExport(const common::ParsedOptions& options);

}  // namespace daviderez::cli
