#include "daviderez/cli/track_command.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "common/core/number_text.h"
#include "common/core/command_line.h"
#include "daviderez/cli/terminal_progress.h"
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
using common::OptionSpec;
using common::ParsedOptions;
using common::Status;

namespace {

const CommandSpec kTrackCommand = {
    .program = "daviderez",
    .name = "track",
    .summary = "Converts " + std::string(kMeasurementLogPath) +
        " into numbered track overlay files in the current folder.",
    .options = {
        {"source", OptionSpec::Kind::kFile, "LOG",
         "the measurement log to read instead of " + std::string(kMeasurementLogPath)},
        {"output-dir", OptionSpec::Kind::kFile, "DIR",
         "an existing folder for the overlay files instead of the current one"},
        {"picture", OptionSpec::Kind::kFile, "FILE",
         "also draw the dots written as a coverage picture: FILE.png, or FILE.jpg (JPEG)"},
        {"picture-size", OptionSpec::Kind::kValue, "WxH",
         "the picture's size in pixels, 400x300 to 8000x8000 (default 1600x1200)"},
        {"max-symbols", OptionSpec::Kind::kValue, "N",
         "symbols per file, 0 to 9999; 0 means no limit (default 500)"},
        {"symbol-size", OptionSpec::Kind::kValue, "N", "dot size, 1 to 40 (default 16)"},
        {"data-source", OptionSpec::Kind::kValue, "SOURCE",
         "the measured value: rxlev (default) or rxqual"},
        {"scheme", OptionSpec::Kind::kValue, "0..3",
         "colour scheme: 0 Kolm, 6dB, 80..50 (default), 1 Dovra, 6dB, 86..56, "
         "2 Colorful, 10dB, 50..100, 3 only values < -80"},
        {"borders", OptionSpec::Kind::kValue, "B1,...,B6",
         "the six borders instead of the scheme's, each at least the one after it: "
         "RxLev 110 to 40 (or in dBm, -110 to -40), RxQual 0 to 7"},
        {"colours", OptionSpec::Kind::kValue, "C1,...,C7",
         "colour codes of classes 1 to 7 instead of the scheme's: 1 red, 2 green, 3 blue, "
         "4 yellow, 5 black, 6 white, 8 magenta, 9 cyan, 0 not drawn"},
        {"hysteresis", OptionSpec::Kind::kValue, "H",
         "keep a colour until H records of another were seen, 0 to 10 (default off)"},
        {"pos-filter", OptionSpec::Kind::kValue, "METRES",
         "drop records not farther than METRES from the last one kept, 0 to 50 (default off)"},
        {"net-filter", OptionSpec::Kind::kOptionalValue, "CODE",
         "draw records of other networks in class 1; the network is CODE or that of "
         "the first line (default off)"},
    }};

// A comma-separated list of exactly `count` whole numbers.
std::optional<std::vector<int32_t>> ParseIntList(const std::string& text, size_t count) {
  std::vector<int32_t> values;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    auto value = common::ParseInt32(
        std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

// The six borders as given: RxLev as the magnitude (80) or in dBm (-80),
// each within the data source's range and at least the one after it. A
// value out of range or out of order is refused, never moved.
std::optional<Borders> BordersFromCommandLine(const std::vector<int32_t>& values,
                                              DataSource source) {
  const BorderRange range = BorderRangeOf(source);
  Borders borders;
  for (size_t i = 0; i < borders.size(); ++i) {
    int32_t value = values[i];
    if (source == DataSource::kRxLev && value < 0) value = -value;
    if (value < range.minimum || value > range.maximum) return std::nullopt;
    if (i > 0 && value > borders[i - 1]) return std::nullopt;
    borders[i] = value;
  }
  return borders;
}

std::string BordersUsage(DataSource source) {
  if (source == DataSource::kRxQual)
    return "option '--borders' takes six RxQual borders from 7 to 0, separated by commas, "
           "largest first (e.g. 6,5,4,3,2,1)";
  return "option '--borders' takes six RxLev borders from 110 to 40, separated by commas, "
         "largest first (e.g. 80,74,68,62,56,50), or the same in dBm (-80,-74,-68,-62,-56,-50)";
}

// Fills the settings from the options; an InvalidArgument for a usage error.
Status ReadSettings(const ParsedOptions& options, TrackRunSettings& run,
                    TrackRecordSettings& record, PictureSize& picture_size) {
  int scheme = 0;
  Status status = ReadIntOption(options, "max-symbols", 0, 9999, run.max_symbols_per_file);
  if (status.ok()) status = ReadIntOption(options, "symbol-size", 1, 40, record.symbol_size);
  if (status.ok()) status = ReadIntOption(options, "scheme", 0, 3, scheme);
  if (status.ok()) status = ReadIntOption(options, "hysteresis", 0, 10, run.hysteresis_length);
  if (status.ok()) status = ReadIntOption(options, "pos-filter", 0, 50, run.distance_threshold_m);
  if (!status.ok()) return status;

  if (options.Has("data-source")) {
    std::string source = options.Value("data-source");
    if (source == "rxlev") {
      record.data_source = DataSource::kRxLev;
    } else if (source == "rxqual") {
      record.data_source = DataSource::kRxQual;
    } else {
      return Status::InvalidArgument("option '--data-source' takes rxlev or rxqual");
    }
  }
  const ColourScheme& chosen = BuiltInSchemes()[scheme];
  record.borders = SchemeBorders(chosen, record.data_source);
  record.class_colours = chosen.class_colours;

  if (options.Has("borders")) {
    auto values = ParseIntList(options.Value("borders"), 6);
    std::optional<Borders> borders;
    if (values) borders = BordersFromCommandLine(*values, record.data_source);
    if (!borders) return Status::InvalidArgument(BordersUsage(record.data_source));
    record.borders = *borders;
  }
  if (options.Has("colours")) {
    auto values = ParseIntList(options.Value("colours"), 7);
    bool offered = values.has_value();
    if (values)
      for (int32_t code : *values) offered = offered && IsOfferedColourCode(code);
    if (!offered)
      return Status::InvalidArgument(
          "option '--colours' takes seven colour codes (1-6, 8, 9 or 0) separated by commas");
    std::copy(values->begin(), values->end(), record.class_colours.begin());
  }
  if (options.Has("picture") && !PictureFormatOf(options.Value("picture")))
    return Status::InvalidArgument(
        "option '--picture' takes a file name ending in .png, .jpg or .jpeg");
  if (options.Has("picture-size")) {
    if (!options.Has("picture"))
      return Status::InvalidArgument("option '--picture-size' needs '--picture'");
    std::optional<PictureSize> size = ParsePictureSize(options.Value("picture-size"));
    if (!size)
      return Status::InvalidArgument(
          "option '--picture-size' takes WIDTHxHEIGHT in pixels, from 400x300 to 8000x8000");
    picture_size = *size;
  }
#ifndef SUITE_WITH_PICTURE
  if (options.Has("picture"))
    return Status::InvalidArgument("this daviderez was built without Qt and draws no pictures");
#endif
  run.log_path = options.Value("source", run.log_path);
  run.output_folder = options.Value("output-dir", run.output_folder);
  record.hysteresis = options.Has("hysteresis");
  record.position_filter = options.Has("pos-filter");
  record.network_filter = options.Has("net-filter");
  record.network_code = options.Value("net-filter");
  return Status::Ok();
}

}  // namespace

int RunTrackCommand(std::span<const std::string> args) {
  ParsedOptions options;
  TrackRunSettings run;
  TrackRecordSettings record;
  PictureSize picture_size;
  std::optional<int> ended = StartCommand(
      kTrackCommand, args, options, [&] { return ReadSettings(options, run, record, picture_size); });
  if (ended) return *ended;

  const TrackRecordSettings used = record;
  FixedTrackSettings settings(std::move(record));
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
  TrackRunResult result = MakeTrackOverlay(run, settings, hooks);
  terminal.Finish();

  if (result.outcome == TrackRunResult::Outcome::kNoInput) {
    // The log's name, and why a log that is there is none, when the user
    // may wonder.
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(run.log_path, ec);
    std::cerr << "daviderez track: " << kNoInputMessage;
    if (options.Has("source") || folder)
      std::cerr << " (" << run.log_path << (folder ? ": is a folder" : "") << ")";
    std::cerr << "\n";
    return kExitFileError;
  }
  if (result.progress.file_number > 0)
    std::cout << TrackStatusText(result.progress.total, result.progress.file_number) << "\n";
  if (result.outcome == TrackRunResult::Outcome::kFailed) {
    std::cerr << "daviderez track: " << result.status.message() << "\n";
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
