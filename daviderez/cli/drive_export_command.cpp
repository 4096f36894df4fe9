/*
 * Exports the points that a track run would draw from a log into one map file. DriveExportOptions
 * lends the export command its track options, ReadDriveExport turns the parsed options into
 * settings, and RunDriveExport writes the file and turns the outcome into messages and an exit
 * code. The output path is checked while the settings are read, so a refused path ends the command
 * before the run starts.
 */
#include "daviderez/cli/drive_export_command.h"

#include <filesystem>
#include <iostream>

#include "common/core/plural.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/cli/termination.h"
#include "daviderez/cli/track_options.h"
#include "daviderez/core/drive_points.h"
#include "daviderez/ogr/drive_export.h"

namespace daviderez::cli {

std::vector<OptionSpec> DriveExportOptions() {
  std::vector<OptionSpec> options;
  // Leaves out "source", since the export command's own table already has it, and the picture and
  // folder options, which an export to one file does not take.
  for (const OptionSpec& option : TrackOptions())
    if (option.name != "picture" && option.name != "picture-size" && option.name != "output-dir" &&
        option.name != "source")
      options.push_back(option);
  return options;
}

bool IsDriveExport(const ParsedOptions& options) { return options.Has("source"); }

StatusOr<DriveExportSettings> ReadDriveExport(const ParsedOptions& options) {
  DriveExportSettings settings;
  std::optional<MapFormat> format = MapFormatNamed(options.Value("to"));
  if (!format)
    return Status::InvalidArgument("option '--to' takes gpkg, geojson, kml, gpx or csv with '--source'");
  settings.format = *format;
  if (!options.operands().empty())
    return Status::InvalidArgument("'--source' exports a log: no overlay file may be given too");
  StatusOr<TrackCommandSettings> track = ReadTrackSettings(options);
  if (!track.ok()) return track.status();
  settings.input = std::move(*track);
  settings.output = MapExportOutput(options, "source", settings.format);
  // A named copy, since the span handed to CheckOutputFile below points at it. The check covers
  // the default path as well as one given with --output.
  const std::string log = options.Value("source");
  if (Status s = CheckOutputFile("output", settings.output, MapFormatEndings(settings.format),
                                 std::span(&log, 1));
      !s.ok())
    return s;
  return settings;
}

int RunDriveExport(const DriveExportSettings& settings) {
  StopOnTermination stop;
  DriveExportResult result = WriteDriveExport(settings.input.run, settings.input.record,
                                              settings.format, settings.output,
                                              [&] { return stop.Requested(); });
  switch (result.run.outcome) {
    case TrackRunResult::Outcome::kNoInput:
      return ReportFileError("export", NoInputText(settings.input.run.log_path));
    case TrackRunResult::Outcome::kStopped:
      // The outcome is kStopped for a signal and for a failed write alike; without a signal the
      // switch is left and result.status tells the error below.
      if (!stop.Requested()) break;  // a write error stopped the run
      ReportWarning("export", std::string("stopped by ") + stop.SignalName());
      EndBySignal();
      return common::kExitFileError;
    default: break;
  }
  // Failed and converted runs both arrive here, so this test must come before the counts are told
  // as written points.
  if (!result.status.ok()) return ReportFileError("export", result.status.message());
  const DrivePointCounts& counts = result.counts;
  if (counts.without_position > 0)
    ReportWarning("export", std::to_string(counts.without_position) +
                                " drawn records left out: their coordinates are no degrees on "
                                "the globe");
  std::cout << common::CountOf(counts.points, "point", "points") << " written to "
            << settings.output << "\n";
  // A signal that came while the file was closed: it is whole, and the
  // program still ends by the signal.
  std::cout.flush();
  EndBySignal();
  return kExitOk;
}

}  // namespace daviderez::cli
