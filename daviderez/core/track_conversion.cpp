#include "daviderez/core/track_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

namespace daviderez {
namespace {

using common::Status;

constexpr double kEarthRadiusMetres = 6370000.0;
// Above every border of every data source: class 1.
constexpr int32_t kOtherNetworkValue = 127;

}  // namespace

double TrackDistanceMetres(const GeoPosition& a, const GeoPosition& b) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  double mean_latitude = (a.latitude + b.latitude) / 2 * kRadians;
  double east = (a.longitude - b.longitude) * kRadians * std::cos(mean_latitude);
  double north = (a.latitude - b.latitude) * kRadians;
  return kEarthRadiusMetres * std::sqrt(east * east + north * north);
}

std::string SafeNamePart(std::string_view text) {
  // The part always stands between other text and " - ", so the file name
  // can neither read "." or ".." nor, without "/", leave the folder.
  std::string safe(text);
  for (char& c : safe)
    if (c == '/' || c == '\0') c = '_';
  return safe;
}

std::string TrackStatusText(int64_t total, int file_number) {
  return std::to_string(total) + " / " + std::to_string(file_number);
}

TrackConversion::TrackConversion(const TrackRunSettings& run, TrackSettingsSource& settings,
                                 int& hysteresis_changes)
    : run_(run), settings_(settings), hysteresis_(run.hysteresis_length, hysteresis_changes) {}

const Status& TrackConversion::read_status() const {
  static const Status kOk;
  if (!not_text_.ok()) return not_text_;
  return log_ ? log_->status() : kOk;
}

Status TrackConversion::OpenMeasurementLog(std::unique_ptr<LogByteSource> source,
                                           std::string name) {
  if (!source) return Status::NotFound("no measurement log " + name);
  log_name_ = name;
  log_ = std::make_unique<MeasurementLogReader>(std::move(source), name);
  std::string_view first_line;
  Status status;
  if (!log_->ReadLine(first_line) && !log_->status().ok()) {
    status = log_->status();
  } else if (first_line.find('\0') != std::string_view::npos) {
    // A program or a picture is no log: its first "line" would name the
    // output files.
    status = Status::FileError("Cannot open file", name, "not a text file (it holds a NUL byte)");
  } else {
    ReadRecordFromLine(first_line, DataSource::kRxLev, record_);
    name_stem_ = record_.fields[0];
    reference_network_ = record_.fields[7].substr(0, 5);
    status = log_->Rewind();
  }
  if (!status.ok()) log_.reset();
  return status;
}

bool TrackConversion::ReadMeasurementRecord() {
  current_ = &settings_.CurrentSettings();
  std::string_view line;
  if (!log_ || !not_text_.ok() || !log_->ReadLine(line)) return false;
  ++line_number_;
  if (line.find('\0') != std::string_view::npos) {
    not_text_ = Status::FileError("Cannot read file", log_name_,
                                  "not a text file (a NUL byte in line " +
                                      std::to_string(line_number_) + ")");
    return false;
  }
  ReadRecordFromLine(line, current_->data_source, record_);
  return true;
}

bool TrackConversion::PassesRecordFilters() {
  const TrackRecordSettings& settings = *current_;
  dropped_by_ = RecordDrop::kNone;
  other_network_ = false;
  if (settings.position_filter) {
    GeoPosition position = RecordPosition(record_.lon_text, record_.lat_text);
    if (has_reference_position_ &&
        !(TrackDistanceMetres(position, reference_position_) > run_.distance_threshold_m)) {
      dropped_by_ = RecordDrop::kPositionFilter;
    } else {
      reference_position_ = position;
      has_reference_position_ = true;
    }
  }
  if (settings.network_filter) {
    const std::string& reference =
        settings.network_code.empty() ? reference_network_ : settings.network_code;
    if (record_.fields[7] != reference) {
      record_.measured_value = kOtherNetworkValue;
      other_network_ = true;
    }
  }
  if (record_.lon_text.empty() || record_.lat_text.empty()) dropped_by_ = RecordDrop::kNoCoordinates;
  return dropped_by_ == RecordDrop::kNone;
}

int TrackConversion::ClassColour() {
  const TrackRecordSettings& settings = *current_;
  int code = settings.class_colours[ColourClassOf(record_.measured_value, settings.borders) - 1];
  return settings.hysteresis ? hysteresis_.Apply(code) : code;
}

std::string NoInputPlace(const std::string& log_path) {
  std::error_code ec;
  return log_path + (std::filesystem::is_directory(log_path, ec) ? ": is a folder" : "");
}

std::string TrackFilePrefix(std::string_view output_folder, std::string_view name_stem,
                            std::string_view network) {
  std::string prefix(output_folder);
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
  return prefix + SafeNamePart(name_stem) + " - " + SafeNamePart(network) + " - ";
}

std::vector<std::string> LeftoverNumberedFiles(const std::string& prefix, int written) {
  namespace fs = std::filesystem;
  const size_t slash = prefix.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  const std::string stem = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  std::map<int, std::string> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - 4, 4, ".ovl") != 0)
      continue;
    const std::string_view digits =
        std::string_view(name).substr(stem.size(), name.size() - stem.size() - 4);
    int number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number <= written) continue;
    const std::string path = NumberedFilePath(prefix, number);
    if (path.compare(path.size() - name.size(), name.size(), name) == 0) found[number] = path;
  }
  std::vector<std::string> paths;
  for (auto& [number, path] : found) paths.push_back(std::move(path));
  return paths;
}

TrackRunResult MakeTrackOverlay(const TrackRunSettings& run, TrackSettingsSource& settings,
                                const TrackRunHooks& hooks) {
  TrackOverlayStream stream;
  return RunTrackConversion(run, settings, hooks, stream);
}

TrackRunResult RunTrackConversion(const TrackRunSettings& run, TrackSettingsSource& settings,
                                  const TrackRunHooks& hooks, TrackSymbolSink& stream) {
  TrackRunResult result;
  result.hysteresis_changes = run.hysteresis_changes;
  const int limit = run.max_symbols_per_file;  // below 1: no limit

  TrackConversion conversion(run, settings, result.hysteresis_changes);
  std::unique_ptr<LogByteSource> source;
  if (hooks.open_log) {
    source = hooks.open_log();
  } else {
    Status opened = OpenLogFile(run.log_path, source);
    if (!opened.ok()) {
      result.outcome = TrackRunResult::Outcome::kFailed;
      result.status = opened;
      return result;
    }
  }
  if (Status opened = conversion.OpenMeasurementLog(std::move(source), run.log_path);
      !opened.ok()) {
    // No log is no failure: the caller says so in its own words.
    const bool no_log = opened.kind() == Status::Kind::kNotFound;
    result.outcome = no_log ? TrackRunResult::Outcome::kNoInput : TrackRunResult::Outcome::kFailed;
    if (!no_log) result.status = std::move(opened);
    return result;
  }

  int next_file_number = 1;
  // An unfinished file goes with the stream; the one on disk stays.
  auto fail = [&](Status status) {
    conversion.CloseMeasurementLog();
    if (next_file_number == 1) result.progress.file_number = 0;  // none started
    result.outcome = TrackRunResult::Outcome::kFailed;
    result.status = std::move(status);
    return result;
  };

  const std::string prefix =
      TrackFilePrefix(run.output_folder, conversion.name_stem(), conversion.reference_network());
  result.file_prefix = prefix;
  Status s;
  // Until the first record with a position no file is started; the status
  // shows the first file meanwhile, as it will be written.
  auto file_shown = [&] { return next_file_number == 1 ? 1 : next_file_number - 1; };

  // Finishes the file being written; what it holds is then on disk.
  auto finish_file = [&]() -> Status {
    Status finished = stream.FinishNumberedFile();
    if (finished.ok()) result.saved = {result.progress.total, next_file_number - 1};
    return finished;
  };
  // A full file is followed at once by the next, even when no symbol follows.
  auto count_symbol = [&]() -> Status {
    ++result.progress.total;
    if (limit < 1 || stream.symbol_number() <= limit) return Status::Ok();
    Status finished = finish_file();
    return finished.ok() ? stream.StartNumberedFile(prefix, next_file_number++) : finished;
  };

  std::string label;
  bool more;
  do {
    if (hooks.stop_requested && hooks.stop_requested()) {
      // The unfinished file goes with the stream.
      conversion.CloseMeasurementLog();
      result.outcome = TrackRunResult::Outcome::kStopped;
      result.progress.file_number = file_shown();
      return result;
    }
    more = conversion.ReadMeasurementRecord();
    if (more && next_file_number == 1 && !conversion.record().lon_text.empty() &&
        !conversion.record().lat_text.empty()) {
      s = stream.StartNumberedFile(prefix, next_file_number);
      if (!s.ok()) return fail(s);
      ++next_file_number;
    }
    int colour_class = 0;
    int colour = 0;
    if (more && conversion.PassesRecordFilters()) {
      colour_class = ColourClassOf(conversion.record().measured_value, conversion.record_settings().borders);
      colour = conversion.ClassColour();
      if (colour != 0) {
        const MeasurementRecord& record = conversion.record();
        s = stream.WriteMeasurementDot(colour, conversion.record_settings().symbol_size,
                                       record.lon_text, record.lat_text);
        if (s.ok()) s = count_symbol();
        if (!s.ok()) return fail(s);
        if (hooks.on_dot) hooks.on_dot({record, colour_class, colour});
        if (!record.fields[10].empty()) {
          label.assign(record.fields[10]);
          label += record.fields[11];
          label += record.fields[12];
          GeoPosition position = RecordPosition(record.lon_text, record.lat_text);
          s = stream.WriteMeasurementLabel(label, colour, position.longitude, position.latitude);
          if (s.ok()) s = count_symbol();
          if (!s.ok()) return fail(s);
        }
      }
    }
    if (more && hooks.on_record)
      hooks.on_record({conversion.record(), conversion.dropped_by(), conversion.other_network(),
                       colour_class, colour});
    result.progress.file_number = file_shown();
    if (hooks.progress) hooks.progress(result.progress);
  } while (more);

  Status read = conversion.read_status();
  if (conversion.not_text()) return fail(read);
  if (next_file_number == 1)
    return fail(read.ok() ? Status::IoError("no record with a position in " + run.log_path) : read);
  s = finish_file();
  conversion.CloseMeasurementLog();
  if (!s.ok()) return fail(s);
  if (!read.ok()) {
    result.outcome = TrackRunResult::Outcome::kFailed;
    result.status = read;
  }
  return result;
}

}  // namespace daviderez
