/*
 * Turns the options of an export of a cell-site list into settings and writes the list's points to
 * a map file. ReadSiteExport makes its usage checks before RunSiteExport opens anything.
 * RunSiteExport then hands each point from ForEachSitePoint straight to a SiteExportWriter. One
 * Status runs through opening, writing and committing, so a failure skips the steps after it and
 * ends in Abort. The warning and the summary line come only after a successful commit.
 */
#include "daviderez/cli/site_export_command.h"

#include <filesystem>
#include <iostream>

#include "common/core/plural.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/core/site_points.h"
#include "daviderez/ogr/drive_export.h"
#include "daviderez/ogr/site_export.h"

namespace daviderez::cli {

std::vector<OptionSpec> SiteExportOptions() {
  return {
      {"sites", OptionSpec::Kind::kFile, "LIST",
       "export the sites of the cell-site list LIST, one point each with its site, region, "
       "label, grid position and whether a cell value was unclear"},
      {"detailed", OptionSpec::Kind::kFlag, "", "with --sites: also one point per cell (A, B, C)"},
      {"with-id", OptionSpec::Kind::kFlag, "", "with --sites: label sites with their whole id"},
  };
}

bool IsSiteExport(const ParsedOptions& options) { return options.Has("sites"); }

StatusOr<SiteExportSettings> ReadSiteExport(const ParsedOptions& options) {
  SiteExportSettings settings;
  std::optional<MapFormat> format = MapFormatNamed(options.Value("to"));
  if (!format)
    return Status::InvalidArgument("option '--to' takes gpkg, geojson, kml, gpx or csv with '--sites'");
  settings.format = *format;
  if (!options.operands().empty())
    return Status::InvalidArgument("'--sites' exports a cell-site list: no overlay file may be given too");
  // Set before the output check below, which is given this source path.
  settings.input = {options.Value("sites"), options.Has("detailed"), options.Has("with-id")};
  // The list's name with the format's ending, unless --output names another.
  settings.output = MapExportOutput(options, "sites", settings.format);
  if (Status s = CheckOutputFile("output", settings.output, MapFormatEndings(settings.format),
                                 std::span(&settings.input.source_path, 1));
      !s.ok())
    return s;
  return settings;
}

int RunSiteExport(const SiteExportSettings& settings) {
  SiteExportWriter writer(settings.format);
  int64_t sites = 0, points = 0, unclear = 0;
  Status s = writer.Open(settings.output);
  if (s.ok()) {
    StatusOr<int64_t> read = ForEachSitePoint(settings.input, [&](const SitePoint& point) {
      ++points;
      // Only points without a cell name count, so the number stays one of sites: with --detailed,
      // a site and its three cells add 4 to points but at most 1 to unclear.
      if (point.unclear && point.cell.empty()) ++unclear;
      return writer.Write(point);
    });
    // An error from the reading replaces the status of Open, so that Commit is skipped; the site
    // count exists only when the reading succeeded.
    s = read.status();
    if (read.ok()) sites = *read;
  }
  if (s.ok()) s = writer.Commit();
  if (!s.ok()) {
    writer.Abort();
    return ReportFileError("export", s.message());
  }
  if (unclear > 0)
    ReportWarning("export", std::to_string(unclear) +
                                (unclear == 1 ? " site has" : " sites have") +
                                " a cell value that is not two 7-digit numbers (field unclear)");
  std::cout << common::CountOf(points, "point", "points") << " of "
            << common::CountOf(sites, "site", "sites") << " written to " << settings.output
            << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
