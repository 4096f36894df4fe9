#include "daviderez/cli/track_command.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <vector>

#include "common/core/number_text.h"
#include "common/core/command_line.h"
#include "daviderez/cli/command_start.h"
#include "daviderez/cli/output_guard.h"
#include "daviderez/cli/terminal_progress.h"
#include "daviderez/cli/termination.h"
#include "daviderez/cli/track_options.h"
#include "daviderez/core/colour_classes.h"
#include "daviderez/core/coverage_layout.h"
#include "daviderez/core/coverage_points.h"
#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/track_conversion.h"
#ifdef SUITE_WITH_PICTURE
#include "daviderez/picture/coverage_picture.h"
#endif

namespace daviderez::cli {

namespace {

const CommandSpec kTrackCommand = {
    .program = "daviderez",
    .name = "track",
    .summary = "Converts " + std::string(kMeasurementLogPath) +
        " into numbered track overlay files in the current folder.",
    .options = TrackOptions()};

// What the command runs: the track settings, and the picture file, which
// only this command draws.
struct TrackCommand {
  TrackCommandSettings track;
  std::optional<std::string> picture_path;
};

// The command's settings and the picture file's checks; an InvalidArgument
// for a usage error.
StatusOr<TrackCommand> ReadSettings(const ParsedOptions& options) {
  StatusOr<TrackCommandSettings> track = ReadTrackSettings(options);
  if (!track.ok()) return track.status();
  TrackCommand command{std::move(*track), std::nullopt};
  if (options.Has("picture") && !PictureFormatOf(options.Value("picture")))
    return Status::InvalidArgument(
        "option '--picture' takes a file name ending in .png, .jpg or .jpeg");
  if (options.Has("picture-size") && !options.Has("picture"))
    return Status::InvalidArgument("option '--picture-size' needs '--picture'");
  static constexpr std::string_view kPictureEndings[] = {".png", ".jpg", ".jpeg"};
  if (options.Has("picture")) {
    if (Status status = CheckOutputFile("picture", options.Value("picture"), kPictureEndings,
                                        std::span(&command.track.run.log_path, 1));
        !status.ok())
      return status;
    command.picture_path = options.Value("picture");
  }
#ifndef SUITE_WITH_PICTURE
  if (options.Has("picture"))
    return Status::InvalidArgument("this daviderez was built without Qt and draws no pictures");
#endif
  return command;
}

// What a run that ended early leaves: the numbered files it wrote, and
// those of an earlier run after them, which are not this run's.
std::vector<std::string> EarlyEndText(const TrackRunResult& result) {
  const int written = result.saved.file_number;
  std::vector<std::string> lines;
  lines.push_back(written == 0 ? "ended early; no numbered file written"
                               : "ended early; written: " + NumberedFilePath(result.file_prefix, 1) +
                                     (written > 1 ? " to " + NumberedFilePath(result.file_prefix, written)
                                                  : std::string()));
  const std::vector<std::string> leftovers = LeftoverNumberedFiles(result.file_prefix, written);
  if (!leftovers.empty())
    lines.push_back("files of an earlier run follow them, not written now: " + leftovers.front() +
                    (leftovers.size() > 1 ? " to " + leftovers.back() + " (" +
                                                std::to_string(leftovers.size()) + " files)"
                                          : std::string()));
  return lines;
}

// What a run's hooks gather: the dots written per class for the table,
// and their positions for the picture when one is asked for.
struct DotTally {
  std::array<int64_t, 7> class_counts{};
  CoveragePoints points;
  bool keep_points = false;
};

// Runs the conversion with its progress on the terminal; `stop` ends it.
TrackRunResult RunOnTerminal(const TrackCommandSettings& settings, const StopOnTermination& stop,
                             DotTally& tally) {
  FixedTrackSettings record_settings(settings.record);
  TerminalProgress terminal;
  // One run per process: the hysteresis counter starts at 0, as run's does.
  uint32_t lines = 0;
  TrackRunHooks hooks;
  hooks.progress = [&](const TrackProgress& progress) {
    if ((++lines & 0xFFF) == 0) terminal.Show(TrackStatusText(progress.total, progress.file_number));
  };
  hooks.on_dot = [&](const TrackDot& dot) {
    ++tally.class_counts[dot.colour_class - 1];
    if (tally.keep_points)
      tally.points.Add(dot.record.lon_text, dot.record.lat_text, dot.colour_class, dot.colour_code);
  };
  hooks.stop_requested = [&] { return stop.Requested(); };
  TrackRunResult result = MakeTrackOverlay(settings.run, record_settings, hooks);
  terminal.Finish();
  return result;
}

// Tells why a run ended before the end of its log and what it left; ends
// by the signal that stopped it, if one did. The exit code.
int ReportEarlyEnd(const TrackRunResult& result, const StopOnTermination& stop) {
  if (result.outcome == TrackRunResult::Outcome::kFailed)
    ReportWarning("track", result.status.message());
  else
    ReportWarning("track", std::string("stopped by ") + stop.SignalName());
  // A run that never started a file ended before it began.
  if (result.progress.file_number > 0)
    for (const std::string& line : EarlyEndText(result)) ReportWarning("track", line);
  std::cout.flush();
  EndBySignal();
  return kExitFileError;
}

// After a whole run: the files an earlier run left, the table of classes
// for a person at a terminal, and the picture when one is asked for.
int FinishConvertedRun(const TrackCommand& command, const TrackRunResult& result,
                       const DotTally& tally) {
  for (const std::string& leftover :
       LeftoverNumberedFiles(result.file_prefix, result.progress.file_number))
    ReportWarning("track", "left by an earlier run, not written now: " + leftover);
  const TrackRecordSettings& used = command.track.record;
  // A script reading the output gets the status line alone.
  if (::isatty(STDOUT_FILENO))
    std::cout << "\n"
              << ClassCountTable(tally.class_counts, used.borders, used.class_colours,
                                 used.data_source);
#ifdef SUITE_WITH_PICTURE
  if (command.picture_path) {
    const TrackRunSettings& run = command.track.run;
    TrackRunSummary summary{run.log_path, result.file_prefix, result.progress.file_number, run,
                            used};
    Status drawn = WriteCoveragePicture(tally.points, summary, command.track.picture_size,
                                        *command.picture_path);
    if (!drawn.ok()) return ReportFileError("track", drawn.message());
  }
#endif
  return kExitOk;
}

}  // namespace

int RunTrackCommand(std::span<const std::string> args) {
  StartedCommand started = StartCommand(kTrackCommand, args, ReadSettings);
  if (started.ended) return *started.ended;
  if (const Status folder = CheckOutputFolder(started.options); !folder.ok())
    return ReportFileError("track", folder.message());
  const TrackCommand& command = started.settings;

  DotTally tally;
  tally.keep_points = command.picture_path.has_value();
  // Lives until the end: a signal while the picture is drawn only asks to stop.
  StopOnTermination stop;
  const TrackRunResult result = RunOnTerminal(command.track, stop, tally);
  if (result.outcome == TrackRunResult::Outcome::kNoInput)
    return ReportFileError("track", NoInputText(command.track.run.log_path));
  // What stands on disk, also after a run that ended early.
  if (result.saved.file_number > 0 || result.outcome == TrackRunResult::Outcome::kConverted)
    std::cout << TrackStatusText(result.saved.total, result.saved.file_number) << "\n";
  if (result.outcome != TrackRunResult::Outcome::kConverted) return ReportEarlyEnd(result, stop);
  return FinishConvertedRun(command, result, tally);
}

}  // namespace daviderez::cli
