#include "daviderez/core/track_conversion.h"

#include <algorithm>
#include <cmath>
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
  return log_ ? log_->status() : kOk;
}

bool TrackConversion::OpenMeasurementLog(std::unique_ptr<LogByteSource> source, std::string name) {
  if (!source) return false;
  log_ = std::make_unique<MeasurementLogReader>(std::move(source), std::move(name));
  std::string_view first_line;
  if (!log_->ReadLine(first_line) && !log_->status().ok()) {
    log_.reset();
    return false;
  }
  ReadRecordFromLine(first_line, DataSource::kRxLev, record_);
  name_stem_ = record_.fields[0];
  reference_network_ = record_.fields[7].substr(0, 5);
  if (!log_->Rewind().ok()) {
    log_.reset();
    return false;
  }
  return true;
}

bool TrackConversion::ReadMeasurementRecord() {
  current_ = &settings_.CurrentSettings();
  std::string_view line;
  if (!log_ || !log_->ReadLine(line)) return false;
  ReadRecordFromLine(line, current_->data_source, record_);
  return true;
}

bool TrackConversion::PassesRecordFilters() {
  const TrackRecordSettings& settings = *current_;
  bool passes = true;
  if (settings.position_filter) {
    GeoPosition position = RecordPosition(record_.lon_text, record_.lat_text);
    if (has_reference_position_ &&
        !(TrackDistanceMetres(position, reference_position_) > run_.distance_threshold_m)) {
      passes = false;
    } else {
      reference_position_ = position;
      has_reference_position_ = true;
    }
  }
  if (settings.network_filter) {
    const std::string& reference =
        settings.network_code.empty() ? reference_network_ : settings.network_code;
    if (record_.fields[7] != reference) record_.measured_value = kOtherNetworkValue;
  }
  if (record_.lon_text.empty() || record_.lat_text.empty()) passes = false;
  return passes;
}

int TrackConversion::ClassColour() {
  const TrackRecordSettings& settings = *current_;
  int code = settings.class_colours[ColourClassOf(record_.measured_value, settings.borders) - 1];
  return settings.hysteresis ? hysteresis_.Apply(code) : code;
}

std::string TrackFilePrefix(std::string_view output_folder, std::string_view name_stem,
                            std::string_view network) {
  std::string prefix(output_folder);
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
  return prefix + SafeNamePart(name_stem) + " - " + SafeNamePart(network) + " - ";
}

TrackRunResult MakeTrackOverlay(const TrackRunSettings& run, TrackSettingsSource& settings,
                                int& hysteresis_changes, OverlayWriter& writer,
                                const TrackProgressCallback& progress, const LogOpener& open_log,
                                const TrackDotCallback& on_dot) {
  TrackRunResult result;
  const int limit = run.max_symbols_per_file;  // below 1: no limit
  writer.Release();

  TrackConversion conversion(run, settings, hysteresis_changes);
  std::unique_ptr<LogByteSource> source;
  if (open_log) {
    source = open_log();
  } else {
    Status opened = OpenLogFile(run.log_path, source);
    if (!opened.ok()) {
      result.outcome = TrackRunResult::Outcome::kFailed;
      result.status = opened;
      return result;
    }
  }
  if (!conversion.OpenMeasurementLog(std::move(source), run.log_path)) {
    result.outcome = TrackRunResult::Outcome::kNoInput;
    return result;
  }

  auto fail = [&](Status status) {
    writer.Release();
    conversion.CloseMeasurementLog();
    result.outcome = TrackRunResult::Outcome::kFailed;
    result.status = std::move(status);
    return result;
  };

  const std::string prefix =
      TrackFilePrefix(run.output_folder, conversion.name_stem(), conversion.reference_network());
  result.file_prefix = prefix;
  int next_file_number = 1;
  Status s = writer.StartNumberedFile(prefix, next_file_number++);
  if (!s.ok()) return fail(s);

  // A full file is followed at once by the next, even when no symbol follows.
  auto count_symbol = [&]() -> Status {
    ++result.progress.total;
    if (limit >= 1 && writer.symbol_number() > limit)
      return writer.StartNumberedFile(prefix, next_file_number++);
    return Status::Ok();
  };

  std::string label;
  bool more;
  do {
    more = conversion.ReadMeasurementRecord();
    if (more && conversion.PassesRecordFilters()) {
      int colour = conversion.ClassColour();
      if (colour != 0) {
        const MeasurementRecord& record = conversion.record();
        s = writer.WriteMeasurementDot(colour, conversion.record_settings().symbol_size,
                                       record.lon_text, record.lat_text);
        if (s.ok()) s = count_symbol();
        if (!s.ok()) return fail(s);
        if (on_dot)
          on_dot({record, ColourClassOf(record.measured_value, conversion.record_settings().borders),
                  colour});
        if (!record.fields[10].empty()) {
          label.assign(record.fields[10]);
          label += record.fields[11];
          label += record.fields[12];
          GeoPosition position = RecordPosition(record.lon_text, record.lat_text);
          s = writer.WriteMeasurementLabel(label, colour, position.longitude, position.latitude);
          if (s.ok()) s = count_symbol();
          if (!s.ok()) return fail(s);
        }
      }
    }
    result.progress.file_number = next_file_number - 1;
    if (progress) progress(result.progress);
  } while (more);

  s = writer.FinishNumberedFile();
  Status read = conversion.read_status();
  conversion.CloseMeasurementLog();
  if (!s.ok()) return fail(s);
  writer.Release();
  if (!read.ok()) {
    result.outcome = TrackRunResult::Outcome::kFailed;
    result.status = read;
  }
  return result;
}

}  // namespace daviderez
