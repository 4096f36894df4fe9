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
using common::StatusOr;

// One degree of latitude is 6370000 * pi / 180, about 111177 m, so 0.0001 degree is about 11.1 m.
constexpr double kEarthRadiusMetres = 6370000.0;
// Above every border of every data source: class 1.
constexpr int32_t kOtherNetworkValue = 127;

}  // namespace

double TrackDistanceMetres(const GeoPosition& a, const GeoPosition& b) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  double mean_latitude = (a.latitude + b.latitude) / 2 * kRadians;
  // Meridians draw together towards the poles: at latitude 60 the cosine is 0.5, so 0.001 degree
  // east is 55.6 m instead of 111.2 m. The mean latitude makes the result the same whichever way
  // round a and b are passed.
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

Status TrackConversion::OpenMeasurementLog(std::unique_ptr<LogByteSource> source,
                                           std::string name) {
  if (!source) return Status::NotFound("no measurement log " + name);
  log_name_ = name;
  log_ = std::make_unique<MeasurementLogReader>(std::move(source), name);
  const StatusOr<std::optional<std::string_view>> read = log_->ReadLine();
  const std::string_view first_line = read.ok() ? read->value_or(std::string_view()) : std::string_view();
  Status status;
  if (!read.ok()) {
    status = read.status();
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

StatusOr<bool> TrackConversion::ReadMeasurementRecord() {
  current_ = &settings_.CurrentSettings();
  if (!not_text_.ok()) return not_text_;
  if (!log_) return false;
  const StatusOr<std::optional<std::string_view>> read = log_->ReadLine();
  if (!read.ok()) return read.status();
  if (!*read) return false;
  const std::string_view line = **read;
  ++line_number_;
  if (line.find('\0') != std::string_view::npos) {
    not_text_ = Status::FileError("Cannot read file", log_name_,
                                  "not a text file (a NUL byte in line " +
                                      std::to_string(line_number_) + ")");
    return not_text_;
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
  // Classes count from 1, the array from 0. With the default settings RxLev 75 lies between the
  // borders 80 and 74, which is class 2, so index 1 and code 6.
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
  // With an error code the constructor does not throw: a folder that cannot be opened gives no
  // entries and an empty list.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The length check comes first: it leaves at least one character for the number and keeps the
    // suffix offset from wrapping below zero.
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

namespace {

// One run of RunTrackConversion, in the steps it takes: open the log, draw
// its records line by line, finish the last file. Once the run has ended
// (stopped, or a file failed) no step does anything more.
class TrackRun {
 public:
  TrackRun(const TrackRunSettings& run, TrackSettingsSource& settings,
           const TrackRunHooks& hooks, TrackSymbolSink& sink)
      : run_(run),
        hooks_(hooks),
        sink_(sink),
        conversion_(run, settings, result_.hysteresis_changes) {
    // The conversion keeps a reference to the counter and reads it first
    // at the first record.
    result_.hysteresis_changes = run.hysteresis_changes;
  }

  // Opens the log and names the run's files after its first line. False
  // when the run ends here: no log (kNoInput) or one that cannot be read.
  bool OpenLog();
  // Reads the next log line, draws it and reports progress. False at the end
  // of the log, or when the run ended on the way.
  bool ConvertNextLine();
  // Saves the file being written and tells how the run went.
  TrackRunResult Finish();

  TrackRunResult& result() { return result_; }

 private:
  // What a line drew: its class (0 when dropped) and the colour written.
  struct DrawnRecord {
    int colour_class = 0;
    int colour = 0;
  };

  StatusOr<DrawnRecord> DrawRecord();
  Status StartFirstFileAtAPosition();
  Status CountSymbol();
  Status FinishFile();
  // Until the first record with a position no file is started; the status
  // shows the first file meanwhile, as it will be written.
  int FileShown() const { return next_file_number_ == 1 ? 1 : next_file_number_ - 1; }
  // Ends the run; an unfinished file goes with the sink, the one on disk stays.
  void Fail(Status status);
  void Stop();

  const TrackRunSettings& run_;
  const TrackRunHooks& hooks_;
  TrackSymbolSink& sink_;
  TrackRunResult result_;
  TrackConversion conversion_;
  int next_file_number_ = 1;
  bool ended_ = false;
  Status read_error_;  // why the log could not be read to its end
  std::string label_;
};

bool TrackRun::OpenLog() {
  std::unique_ptr<LogByteSource> source;
  if (hooks_.open_log) {
    source = hooks_.open_log();
  } else {
    StatusOr<std::unique_ptr<LogByteSource>> opened = OpenLogFile(run_.log_path);
    if (!opened.ok()) {
      result_.outcome = TrackRunResult::Outcome::kFailed;
      result_.status = opened.status();
      return false;
    }
    source = std::move(*opened);
  }
  if (Status opened = conversion_.OpenMeasurementLog(std::move(source), run_.log_path);
      !opened.ok()) {
    // No log is no failure: the caller says so in its own words.
    const bool no_log = opened.kind() == Status::Kind::kNotFound;
    result_.outcome = no_log ? TrackRunResult::Outcome::kNoInput : TrackRunResult::Outcome::kFailed;
    if (!no_log) result_.status = std::move(opened);
    return false;
  }
  result_.file_prefix = TrackFilePrefix(run_.output_folder, conversion_.name_stem(),
                                        conversion_.reference_network());
  return true;
}

bool TrackRun::ConvertNextLine() {
  if (ended_) return false;
  if (hooks_.stop_requested && hooks_.stop_requested()) {
    Stop();
    return false;
  }
  const StatusOr<bool> read = conversion_.ReadMeasurementRecord();
  if (!read.ok()) read_error_ = read.status();
  const bool more = read.ok() && *read;
  if (more) {
    StatusOr<DrawnRecord> drawn = DrawRecord();
    if (!drawn.ok()) {
      Fail(drawn.status());
      return false;
    }
    if (hooks_.on_record)
      hooks_.on_record({conversion_.record(), conversion_.dropped_by(),
                        conversion_.other_network(), drawn->colour_class, drawn->colour});
  }
  result_.progress.file_number = FileShown();
  if (hooks_.progress) hooks_.progress(result_.progress);
  return more;
}

TrackRunResult TrackRun::Finish() {
  if (ended_) return result_;
  if (conversion_.not_text()) {
    Fail(read_error_);
  } else if (next_file_number_ == 1) {
    Fail(read_error_.ok() ? Status::IoError("no record with a position in " + run_.log_path)
                          : read_error_);
  } else if (Status finished = FinishFile(); !finished.ok()) {
    Fail(std::move(finished));
  } else if (!read_error_.ok()) {
    // What was read before the error is saved.
    Fail(read_error_);
  }
  conversion_.CloseMeasurementLog();
  return result_;
}

StatusOr<TrackRun::DrawnRecord> TrackRun::DrawRecord() {
  if (Status started = StartFirstFileAtAPosition(); !started.ok()) return started;
  DrawnRecord drawn;
  if (!conversion_.PassesRecordFilters()) return drawn;
  const MeasurementRecord& record = conversion_.record();
  drawn.colour_class = ColourClassOf(record.measured_value, conversion_.record_settings().borders);
  drawn.colour = conversion_.ClassColour();
  if (drawn.colour == 0) return drawn;
  Status s = sink_.WriteMeasurementDot(drawn.colour, conversion_.record_settings().symbol_size,
                                       record.lon_text, record.lat_text);
  if (s.ok()) s = CountSymbol();
  if (!s.ok()) return s;
  if (hooks_.on_dot) hooks_.on_dot({record, drawn.colour_class, drawn.colour});
  if (record.fields[10].empty()) return drawn;
  label_.assign(record.fields[10]);
  label_ += record.fields[11];
  label_ += record.fields[12];
  GeoPosition position = RecordPosition(record.lon_text, record.lat_text);
  s = sink_.WriteMeasurementLabel(label_, drawn.colour, position.longitude, position.latitude);
  if (s.ok()) s = CountSymbol();
  if (!s.ok()) return s;
  return drawn;
}

Status TrackRun::StartFirstFileAtAPosition() {
  const MeasurementRecord& record = conversion_.record();
  if (next_file_number_ != 1 || record.lon_text.empty() || record.lat_text.empty())
    return Status::Ok();
  Status started = sink_.StartNumberedFile(result_.file_prefix, next_file_number_);
  if (started.ok()) ++next_file_number_;
  return started;
}

// A full file is followed at once by the next, even when no symbol follows.
Status TrackRun::CountSymbol() {
  ++result_.progress.total;
  const int limit = run_.max_symbols_per_file;  // below 1: no limit
  if (limit < 1 || sink_.symbol_number() <= limit) return Status::Ok();
  Status finished = FinishFile();
  return finished.ok() ? sink_.StartNumberedFile(result_.file_prefix, next_file_number_++)
                       : finished;
}

// Finishes the file being written; what it holds is then on disk.
Status TrackRun::FinishFile() {
  Status finished = sink_.FinishNumberedFile();
  if (finished.ok()) result_.saved = {result_.progress.total, next_file_number_ - 1};
  return finished;
}

void TrackRun::Fail(Status status) {
  conversion_.CloseMeasurementLog();
  if (next_file_number_ == 1) result_.progress.file_number = 0;  // none started
  result_.outcome = TrackRunResult::Outcome::kFailed;
  result_.status = std::move(status);
  ended_ = true;
}

void TrackRun::Stop() {
  conversion_.CloseMeasurementLog();
  result_.outcome = TrackRunResult::Outcome::kStopped;
  result_.progress.file_number = FileShown();
  ended_ = true;
}

}  // namespace

TrackRunResult RunTrackConversion(const TrackRunSettings& run, TrackSettingsSource& settings,
                                  const TrackRunHooks& hooks, TrackSymbolSink& sink) {
  TrackRun track_run(run, settings, hooks, sink);
  if (!track_run.OpenLog()) return track_run.result();
  while (track_run.ConvertNextLine()) {
  }
  return track_run.Finish();
}

}  // namespace daviderez
