#include "daviderez/cli/site_export_command.h"

#include <filesystem>
#include <iostream>

#include "common/core/plural.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/core/site_points.h"
#include "daviderez/ogr/drive_export.h"
#include "daviderez/ogr/site_export.h"

namespace daviderez::cli {

using common::kExitFileError;
using common::kExitOk;
using common::OptionSpec;
using common::ParsedOptions;
using common::Status;

namespace {

// The list's name with the format's ending, unless --output names another.
std::string OutputOf(const ParsedOptions& options, MapFormat format) {
  return options.Value("output", ExportBesideLog(options.Value("sites"), format));
}

}  // namespace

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

Status CheckSiteExport(const ParsedOptions& options) {
  std::optional<MapFormat> format = MapFormatNamed(options.Value("to"));
  if (!format)
    return Status::InvalidArgument("option '--to' takes gpkg, geojson, kml, gpx or csv with '--sites'");
  if (!options.operands().empty())
    return Status::InvalidArgument("'--sites' exports a cell-site list: no overlay file may be given too");
  const std::string list = options.Value("sites");
  return CheckOutputFile("output", OutputOf(options, *format), MapFormatEndings(*format),
                         std::span(&list, 1));
}

int RunSiteExport(const ParsedOptions& options) {
  const MapFormat format = *MapFormatNamed(options.Value("to"));
  const std::string output = OutputOf(options, format);
  SitePointSettings settings{options.Value("sites"), options.Has("detailed"), options.Has("with-id")};
  SiteExportWriter writer(format);
  int64_t sites = 0, points = 0, unclear = 0;
  Status s = writer.Open(output);
  if (s.ok())
    s = ForEachSitePoint(settings, [&](const SitePoint& point) {
      ++points;
      if (point.unclear && point.cell.empty()) ++unclear;
      return writer.Write(point);
    }, sites);
  if (s.ok()) s = writer.Commit();
  if (!s.ok()) {
    writer.Abort();
    std::cerr << "daviderez export: " << s.message() << "\n";
    return kExitFileError;
  }
  if (unclear > 0)
    std::cerr << "daviderez export: " << unclear
              << (unclear == 1 ? " site has" : " sites have")
              << " a cell value that is not two 7-digit numbers (field unclear)\n";
  std::cout << common::CountOf(points, "point", "points") << " of "
            << common::CountOf(sites, "site", "sites") << " written to " << output << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
