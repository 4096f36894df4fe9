/*
 * Defines the options of a track run and turns the parsed words into its settings.
 * ReadTrackSettings works in dependent steps: the whole numbers first, among them the scheme, then
 * the data source, then the borders and colours, which fall back to that scheme. The helpers for
 * the two lists refuse a bad list whole instead of mending it. The first error found is returned,
 * and no settings come back with it. CheckOutputFolder stands apart because it looks at the disk,
 * not at the form of the options.
 */
#include "daviderez/cli/track_options.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "common/core/number_text.h"

namespace daviderez::cli {

using common::OptionSpec;
using common::ParsedOptions;
using common::ReadIntOption;

namespace {

// A comma-separated list of exactly `count` whole numbers.
std::optional<std::vector<int32_t>> ParseIntList(const std::string& text, size_t count) {
  // Walks from comma to comma. In "6,5,4" the words start at 0, 2 and 4, and the last one is the
  // one with no comma after it.
  std::vector<int32_t> values;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma the length is npos, which takes the rest of the text. After a
    // trailing comma, start equals the text's length, which substr still accepts, giving an empty
    // word.
    auto value = common::ParseWholeNumberWord(
        std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The count is checked only at the end, so a list too short and one too long are refused alike.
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
  // Reads one value per border without checking the list's length; the caller must have parsed
  // exactly six.
  for (size_t i = 0; i < borders.size(); ++i) {
    int32_t value = values[i];
    // Each value is turned on its own, so a list may mix -80 and 74. A negative RxQual value keeps
    // its sign and fails the range check, whose minimum is 0.
    if (source == DataSource::kRxLev && value < 0) value = -value;
    if (value < range.minimum || value > range.maximum) return std::nullopt;
    // Compares with the border just stored, already as a magnitude. Equal neighbours pass, as in
    // 80,80,68, while 80,74,75 is refused at 75.
    if (i > 0 && value > borders[i - 1]) return std::nullopt;
    borders[i] = value;
  }
  return borders;
}

// The ranges and examples here repeat those of BorderRangeOf in words and must be kept in step
// with it.
std::string BordersUsage(DataSource source) {
  if (source == DataSource::kRxQual)
    return "option '--borders' takes six RxQual borders from 7 to 0, separated by commas, "
           "largest first (e.g. 6,5,4,3,2,1)";
  return "option '--borders' takes six RxLev borders from 110 to 40, separated by commas, "
         "largest first (e.g. 80,74,68,62,56,50), or the same in dBm (-80,-74,-68,-62,-56,-50)";
}

}  // namespace

const std::vector<OptionSpec>& TrackOptions() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<OptionSpec> options = {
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
         "the measured value: rxlev (default) or rxqual", '\0', {"rxlev", "rxqual"}},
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
  };
  return options;
}

namespace {

// The borders --borders gives instead of `scheme_borders`.
common::StatusOr<Borders> ReadBorders(const ParsedOptions& options, DataSource source,
                                      const Borders& scheme_borders) {
  if (!options.Has("borders")) return scheme_borders;
  auto values = ParseIntList(options.Value("borders"), 6);
  // Stays empty when the list does not parse as well as when a border is refused; both get the
  // same usage text.
  std::optional<Borders> borders;
  if (values) borders = BordersFromCommandLine(*values, source);
  if (!borders) return common::Status::InvalidArgument(BordersUsage(source));
  return *borders;
}

// The class colours --colours gives instead of `scheme_colours`.
common::StatusOr<ClassColours> ReadColours(const ParsedOptions& options,
                                           const ClassColours& scheme_colours) {
  if (!options.Has("colours")) return scheme_colours;
  auto values = ParseIntList(options.Value("colours"), 7);
  bool offered = values.has_value();
  // One code that is not offered, such as 7, turns this false for good, since later codes are only
  // combined with it.
  if (values)
    for (int32_t code : *values) offered = offered && IsOfferedColourCode(code);
  if (!offered)
    return common::Status::InvalidArgument(
        "option '--colours' takes seven colour codes (1-6, 8, 9 or 0) separated by commas");
  // Filled only after the list is known to hold seven codes; the copy itself checks no length.
  ClassColours colours;
  std::copy(values->begin(), values->end(), colours.begin());
  return colours;
}

}  // namespace

common::StatusOr<TrackCommandSettings> ReadTrackSettings(const ParsedOptions& options) {
  TrackCommandSettings settings;
  TrackRunSettings& run = settings.run;
  TrackRecordSettings& record = settings.record;
  int scheme = 0;
  // The whole-number options, read in this order: the first one out of its
  // range is the error told.
  const struct {
    std::string_view name;
    int min;
    int max;
    int* value;
  } whole_numbers[] = {
      {"max-symbols", 0, 9999, &run.max_symbols_per_file},
      {"symbol-size", 1, 40, &record.symbol_size},
      {"scheme", 0, 3, &scheme},
      {"hysteresis", 0, 10, &run.hysteresis_length},
      {"pos-filter", 0, 50, &run.distance_threshold_m},
  };
  for (const auto& option : whole_numbers) {
    // The value already in the target is the fallback, so each default stands in the settings and
    // not in this table.
    common::StatusOr<int> read =
        ReadIntOption(options, option.name, option.min, option.max, *option.value);
    if (!read.ok()) return read.status();
    *option.value = *read;
  }

  if (options.Has("data-source")) {
    // The parser took only these two words.
    record.data_source =
        options.Value("data-source") == "rxqual" ? DataSource::kRxQual : DataSource::kRxLev;
  }
  // The range check above keeps the index within the four built-in schemes. The pointer refers to
  // their static table and stays valid when the settings are copied.
  settings.scheme = &BuiltInSchemes()[scheme];
  // Needs the data source settled first, for the fallback as well as for the range: with rxqual
  // and no --borders, every built-in scheme gives 6,5,4,3,2,1.
  common::StatusOr<Borders> borders =
      ReadBorders(options, record.data_source, SchemeBorders(*settings.scheme, record.data_source));
  if (!borders.ok()) return borders.status();
  record.borders = *borders;
  common::StatusOr<ClassColours> colours = ReadColours(options, settings.scheme->class_colours);
  if (!colours.ok()) return colours.status();
  record.class_colours = *colours;

  if (options.Has("picture-size")) {
    std::optional<PictureSize> size = ParsePictureSize(options.Value("picture-size"));
    if (!size)
      return common::Status::InvalidArgument(
          "option '--picture-size' takes WIDTHxHEIGHT in pixels, from 400x300 to 8000x8000");
    settings.picture_size = *size;
  }
  run.log_path = options.Value("source", run.log_path);
  run.output_folder = options.Value("output-dir", run.output_folder);
  // The three switches follow from an option being given, not from its value: --pos-filter 0 turns
  // the position filter on with a distance of 0.
  record.hysteresis = options.Has("hysteresis");
  record.position_filter = options.Has("pos-filter");
  record.network_filter = options.Has("net-filter");
  // The code is optional, so --net-filter without one is no error here.
  record.network_code = options.Value("net-filter");
  return settings;
}

std::string NoInputText(const std::string& log_path) {
  return std::string(kNoInputMessage) + " (" + NoInputPlace(log_path) + ")";
}

common::Status CheckOutputFolder(const ParsedOptions& options) {
  if (!options.Has("output-dir")) return common::Status::Ok();
  const std::string folder = options.Value("output-dir");
  std::error_code ec;
  // With the error code passed in, a failed lookup does not throw but counts as no folder, so an
  // unreachable path gets the same NotFound.
  if (std::filesystem::is_directory(folder, ec)) return common::Status::Ok();
  return common::Status::NotFound("no folder " + folder + " for the overlay files (--output-dir)");
}

}  // namespace daviderez::cli
