#include "daviderez/cli/drive_export_command.h"

#include <filesystem>
#include <iostream>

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

// The output when --output is not given: the log's name with the format's
// ending instead of its own.
std::string DefaultOutput(const std::string& log_path, MapFormat format) {
  std::filesystem::path path(log_path);
  path.replace_extension(std::string(MapFormatEndings(format)[0]));
  return path.string();
}

std::string OutputOf(const ParsedOptions& options, MapFormat format) {
  return options.Value("output", DefaultOutput(options.Value("source"), format));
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
  const TrackRecordSettings& record = settings.record;
  DriveExportWriter writer(format, {record.borders, record.class_colours, record.data_source});
  const std::string title = std::filesystem::path(settings.run.log_path).stem().string();
  StopOnTermination stop;
  auto stopped = [&] { return stop.Requested(); };

  Status s = writer.Open(output, title);
  DrivePointCounts counts;
  TrackRunResult result;
  for (int pass = 0; s.ok() && pass < writer.passes(); ++pass) {
    s = writer.BeginPass(pass);
    if (!s.ok()) break;
    FixedTrackSettings record_settings(record);
    counts = {};
    result = CollectDrivePoints(settings.run, record_settings,
                                [&](const DrivePoint& point) { return writer.Write(point); }, counts,
                                stopped);
    if (result.outcome != TrackRunResult::Outcome::kConverted) break;
  }
  if (result.outcome == TrackRunResult::Outcome::kNoInput) {
    writer.Abort();
    std::cerr << "daviderez export: " << NoInputText(settings.run.log_path, true) << "\n";
    return kExitFileError;
  }
  if (s.ok() && result.outcome == TrackRunResult::Outcome::kStopped) {
    writer.Abort();
    std::cerr << "daviderez export: stopped by " << stop.SignalName() << "\n";
    EndBySignal();
    return kExitFileError;
  }
  if (s.ok() && result.outcome == TrackRunResult::Outcome::kFailed) s = result.status;
  if (s.ok()) s = writer.Commit();
  if (!s.ok()) {
    writer.Abort();
    std::cerr << "daviderez export: " << s.message() << "\n";
    return kExitFileError;
  }
  if (counts.without_position > 0)
    std::cerr << "daviderez export: " << counts.without_position
              << " drawn records left out: their coordinates are no degrees on the globe\n";
  std::cout << counts.points << (counts.points == 1 ? " point" : " points") << " written to "
            << output << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
