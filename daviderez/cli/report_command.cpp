/*
 * Writes an HTML report about a track run, taking its options from the track command's table.
 * ReportOptions adapts that table, ReadReportSettings turns the parsed options into report
 * settings, and WriteOnTerminal runs the report with a progress line. RunReportCommand ties them
 * together, checks the output folder between reading and writing, and maps the run's outcome to a
 * message and an exit code.
 */
#include "daviderez/cli/report_command.h"

#include <iostream>
#include <optional>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/decimal_separator.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/cli/terminal_progress.h"
#include "daviderez/cli/track_options.h"
#include "daviderez/core/drive_report.h"
#ifdef SUITE_WITH_PICTURE
#include "daviderez/picture/report_pictures.h"
#endif

namespace daviderez::cli {

namespace {

// The track command's options, less its picture file (the picture goes
// into the page), with the report's own after --source.
std::vector<OptionSpec> ReportOptions() {
  std::vector<OptionSpec> options;
  for (const OptionSpec& option : TrackOptions()) {
    if (option.name == "picture") continue;
    options.push_back(option);
    // The report's own options are added right after "source", which sets their place in the
    // table; were "source" gone from TrackOptions(), they would be missing too.
    if (option.name != "source") continue;
    options.push_back({"output", OptionSpec::Kind::kFile, "FILE.html",
                       "the report's file instead of \"<log> - report.html\" beside the log, "
                       "<log> its file name without its ending; an existing file is replaced "
                       "only when it ends in .html or .htm"});
    options.push_back({"hole-metres", OptionSpec::Kind::kValue, "METRES",
                       "list stretches of consecutive records in class 1 longer than METRES as "
                       "coverage holes, 0 to 100000 (default 200)"});
  }
  return options;
}

const CommandSpec kReportCommand = {
    .program = "daviderez",
    .name = "report",
    .summary = "Writes a drive-test report of the track run that the same options make, as one HTML\n"
               "page: what was read, drawn and dropped, the coverage picture, the distribution of\n"
               "the values, level against quality, coverage holes and the overlay files. No\n"
               "overlay file is written.",
    .options = ReportOptions()};

// The other value's borders: those of the chosen scheme.
Borders OtherBorders(const TrackCommandSettings& track) {
  // The page sets one value against the other: records classed by RxQual need the RxLev borders,
  // and any other source needs those of RxQual. The track's scheme must be set.
  const DataSource other =
      track.record.data_source == DataSource::kRxQual ? DataSource::kRxLev : DataSource::kRxQual;
  return SchemeBorders(*track.scheme, other);
}

// The report's settings from the track options and its own; an
// InvalidArgument for a usage error.
StatusOr<DriveReportSettings> ReadReportSettings(const ParsedOptions& options) {
  StatusOr<TrackCommandSettings> track = ReadTrackSettings(options);
  if (!track.ok()) return track.status();
  DriveReportSettings settings;
  StatusOr<int> hole_metres = common::ReadIntOption(options, "hole-metres", 0, 100000, 200);
  if (!hole_metres.ok()) return hole_metres.status();
  static constexpr std::string_view kPageEndings[] = {".html", ".htm"};
  // Without --output there is no named path to check. The span covers the single log path held in
  // track, so naming the log itself is refused.
  if (options.Has("output"))
    if (Status status = CheckOutputFile("output", options.Value("output"), kPageEndings,
                                        std::span(&track->run.log_path, 1));
        !status.ok())
      return status;
  settings.run = track->run;
  settings.record = track->record;
  settings.other_borders = OtherBorders(*track);
  settings.hole_metres = *hole_metres;
  settings.picture_size = track->picture_size;
  settings.decimal_point = common::SystemDecimalSeparator();
  return settings;
}

// Writes the report with its progress on the terminal.
DriveReportResult WriteOnTerminal(const DriveReportSettings& settings, const std::string& output) {
  TerminalProgress terminal;
  // The report writes no overlay: its progress is the log's lines read.
  uint32_t lines = 0;
  DriveReportHooks hooks;
  hooks.progress = [&](const TrackProgress&) {
    // Shows a text at every 4096th call, first at 4096 and then at 8192, which keeps the terminal
    // from being rewritten for each line.
    if ((++lines & 0xFFF) == 0) terminal.Show(std::to_string(lines) + " log lines read");
  };
  // Stays null in a build without SUITE_WITH_PICTURE; otherwise it points at the local painter,
  // which lives until this function returns and so outlasts the write.
  ReportPainter* painter = nullptr;
#ifdef SUITE_WITH_PICTURE
  CoverageReportPainter coverage_painter;
  painter = &coverage_painter;
#endif
  DriveReportResult result = WriteDriveReport(settings, output, hooks, painter);
  // Ends the progress display before the caller prints the saved path or an error.
  terminal.Finish();
  return result;
}

}  // namespace

int RunReportCommand(std::span<const std::string> args) {
  StartedCommand started = StartCommand(kReportCommand, args, ReadReportSettings);
  // CheckOutputFolder runs after this rather than in the reader, so an unusable folder returns
  // kExitFileError and not the usage error's kExitUsage.
  if (started.ended) return *started.ended;
  // The page names the overlay files a track run would write there.
  if (const Status folder = CheckOutputFolder(started.options); !folder.ok())
    return ReportFileError("report", folder.message());

  const DriveReportSettings& settings = started.settings;
  const DriveReportResult result = WriteOnTerminal(settings, started.options.Value("output"));
  switch (result.run.outcome) {
    case TrackRunResult::Outcome::kNoInput:
      return ReportFileError("report", NoInputText(settings.run.log_path));
    case TrackRunResult::Outcome::kFailed:
      return ReportFileError("report", result.run.status.message());
    case TrackRunResult::Outcome::kStopped:  // only a window asks to stop; kept for completeness
      return ReportFileError("report", "stopped before the end; no report written");
    case TrackRunResult::Outcome::kConverted: break;
  }
  // Prints the path the writer reports, since --output may not have been given.
  std::cout << result.saved_path << "\n";
  return kExitOk;
}

}  // namespace daviderez::cli
