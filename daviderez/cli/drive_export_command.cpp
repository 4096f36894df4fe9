#include "daviderez/cli/drive_export_command.h"

#include <filesystem>
#include <iostream>

#include "common/core/plural.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/cli/termination.h"
#include "daviderez/cli/track_options.h"
#include "daviderez/core/drive_points.h"
#include "daviderez/ogr/drive_export.h"

namespace daviderez::cli {

using common::kExitFileError;
using common::kExitOk;
using common::OptionSpec;
using common::ParsedOptions;
using common::Status;

namespace {

std::string OutputOf(const ParsedOptions& options, MapFormat format) {
  return options.Value("output", ExportBesideLog(options.Value("source"), format));
}

}  // namespace

std::vector<OptionSpec> DriveExportOptions() {
  std::vector<OptionSpec> options;
  for (const OptionSpec& option : TrackOptions())
    if (option.name != "picture" && option.name != "picture-size" && option.name != "output-dir" &&
        option.name != "source")
      options.push_back(option);
  return options;
}

bool IsDriveExport(const ParsedOptions& options) { return options.Has("source"); }

Status CheckDriveExport(const ParsedOptions& options) {
  std::optional<MapFormat> format = MapFormatNamed(options.Value("to"));
  if (!format)
    return Status::InvalidArgument("option '--to' takes gpkg, geojson, kml, gpx or csv with '--source'");
  if (!options.operands().empty())
    return Status::InvalidArgument("'--source' exports a log: no overlay file may be given too");
  TrackCommandSettings settings;
  if (Status s = ReadTrackSettings(options, settings); !s.ok()) return s;
  const std::string log = options.Value("source");
  return CheckOutputFile("output", OutputOf(options, *format), MapFormatEndings(*format),
                         std::span(&log, 1));
}

int RunDriveExport(const ParsedOptions& options) {
  const MapFormat format = *MapFormatNamed(options.Value("to"));
  TrackCommandSettings settings;
  ReadTrackSettings(options, settings);  // checked by CheckDriveExport
  const std::string output = OutputOf(options, format);
  StopOnTermination stop;
  DriveExportResult result =
      WriteDriveExport(settings.run, settings.record, format, output, [&] { return stop.Requested(); });
  switch (result.run.outcome) {
    case TrackRunResult::Outcome::kNoInput:
      std::cerr << "daviderez export: " << NoInputText(settings.run.log_path) << "\n";
      return kExitFileError;
    case TrackRunResult::Outcome::kStopped:
      if (!stop.Requested()) break;  // a write error stopped the run
      std::cerr << "daviderez export: stopped by " << stop.SignalName() << "\n";
      EndBySignal();
      return kExitFileError;
    default: break;
  }
  if (!result.status.ok()) {
    std::cerr << "daviderez export: " << result.status.message() << "\n";
    return kExitFileError;
  }
  const DrivePointCounts& counts = result.counts;
  if (counts.without_position > 0)
    std::cerr << "daviderez export: " << counts.without_position
              << " drawn records left out: their coordinates are no degrees on the globe\n";
  std::cout << common::CountOf(counts.points, "point", "points") << " written to " << output
            << "\n";
  // A signal that came while the file was closed: it is whole, and the
  // program still ends by the signal.
  std::cout.flush();
  EndBySignal();
  return kExitOk;
}

}  // namespace daviderez::cli
