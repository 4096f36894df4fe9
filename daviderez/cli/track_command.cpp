#include "daviderez/cli/track_command.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <vector>

#include "common/core/number_text.h"
#include "common/core/command_line.h"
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

using common::CommandSpec;
using common::kExitFileError;
using common::kExitOk;
using common::ParsedOptions;
using common::Status;

namespace {

const CommandSpec kTrackCommand = {
    .program = "daviderez",
    .name = "track",
    .summary = "Converts " + std::string(kMeasurementLogPath) +
        " into numbered track overlay files in the current folder.",
    .options = TrackOptions()};

// The track settings, and the picture file's checks, which only this
// command has; an InvalidArgument for a usage error.
Status ReadSettings(const ParsedOptions& options, TrackCommandSettings& settings) {
  if (Status status = ReadTrackSettings(options, settings); !status.ok()) return status;
  if (options.Has("picture") && !PictureFormatOf(options.Value("picture")))
    return Status::InvalidArgument(
        "option '--picture' takes a file name ending in .png, .jpg or .jpeg");
  if (options.Has("picture-size") && !options.Has("picture"))
    return Status::InvalidArgument("option '--picture-size' needs '--picture'");
  static constexpr std::string_view kPictureEndings[] = {".png", ".jpg", ".jpeg"};
  if (options.Has("picture"))
    if (Status status = CheckOutputFile("picture", options.Value("picture"), kPictureEndings,
                                        std::span(&settings.run.log_path, 1));
        !status.ok())
      return status;
#ifndef SUITE_WITH_PICTURE
  if (options.Has("picture"))
    return Status::InvalidArgument("this daviderez was built without Qt and draws no pictures");
#endif
  return Status::Ok();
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

}  // namespace

int RunTrackCommand(std::span<const std::string> args) {
  ParsedOptions options;
  TrackCommandSettings settings;
  std::optional<int> ended =
      StartCommand(kTrackCommand, args, options, [&] { return ReadSettings(options, settings); });
  if (ended) return *ended;
  if (const Status folder = CheckOutputFolder(options); !folder.ok()) {
    std::cerr << "daviderez track: " << folder.message() << "\n";
    return kExitFileError;
  }
  TrackRunSettings& run = settings.run;
  TrackRecordSettings& record = settings.record;
  [[maybe_unused]] const PictureSize picture_size = settings.picture_size;

  const TrackRecordSettings used = record;
  FixedTrackSettings record_settings(std::move(record));
  // Every dot written is counted per class for the table, and kept for the
  // picture when one is asked for.
  CoveragePoints points;
  const bool picture = options.Has("picture");
  std::array<int64_t, 7> class_counts{};
  TerminalProgress terminal;
  // One run per process: the hysteresis counter starts at 0, as run's does.
  uint32_t lines = 0;
  TrackRunHooks hooks;
  hooks.progress = [&](const TrackProgress& progress) {
    if ((++lines & 0xFFF) == 0) terminal.Show(TrackStatusText(progress.total, progress.file_number));
  };
  hooks.on_dot = [&](const TrackDot& dot) {
    ++class_counts[dot.colour_class - 1];
    if (picture) points.Add(dot.record.lon_text, dot.record.lat_text, dot.colour_class, dot.colour_code);
  };
  StopOnTermination stop;
  hooks.stop_requested = [&] { return stop.Requested(); };
  TrackRunResult result = MakeTrackOverlay(run, record_settings, hooks);
  terminal.Finish();

  if (result.outcome == TrackRunResult::Outcome::kNoInput) {
    std::cerr << "daviderez track: " << NoInputText(run.log_path) << "\n";
    return kExitFileError;
  }
  // What stands on disk, also after a run that ended early.
  if (result.saved.file_number > 0 || result.outcome == TrackRunResult::Outcome::kConverted)
    std::cout << TrackStatusText(result.saved.total, result.saved.file_number) << "\n";
  if (result.outcome != TrackRunResult::Outcome::kConverted) {
    if (result.outcome == TrackRunResult::Outcome::kFailed)
      std::cerr << "daviderez track: " << result.status.message() << "\n";
    else
      std::cerr << "daviderez track: stopped by " << stop.SignalName() << "\n";
    // A run that never started a file ended before it began.
    if (result.progress.file_number > 0)
      for (const std::string& line : EarlyEndText(result)) std::cerr << "daviderez track: " << line << "\n";
    std::cout.flush();
    EndBySignal();
    return kExitFileError;
  }
  for (const std::string& leftover :
       LeftoverNumberedFiles(result.file_prefix, result.progress.file_number))
    std::cerr << "daviderez track: left by an earlier run, not written now: " << leftover << "\n";
  // A person at a terminal also sees the records per class; a script
  // reading the output gets the status line alone.
  if (::isatty(STDOUT_FILENO))
    std::cout << "\n" << ClassCountTable(class_counts, used.borders, used.class_colours, used.data_source);
#ifdef SUITE_WITH_PICTURE
  if (picture) {
    TrackRunSummary summary{run.log_path, result.file_prefix, result.progress.file_number, run, used};
    common::Status drawn = WriteCoveragePicture(points, summary, picture_size, options.Value("picture"));
    if (!drawn.ok()) {
      std::cerr << "daviderez track: " << drawn.message() << "\n";
      return kExitFileError;
    }
  }
#endif
  return kExitOk;
}

}  // namespace daviderez::cli
