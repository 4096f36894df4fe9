/*
 * Cuts a log line into fields, derives the coordinate texts and the measured value from them, and
 * turns such texts into positions. Both position functions parse through ParseDegrees and differ
 * in what they accept and in how they report failure. Opening the log is separate and tells a
 * missing log from an error.
 */
#include "daviderez/core/measurement_log.h"

#include <cmath>

#include "common/core/number_text.h"
#include "common/core/split_fields.h"

namespace daviderez {
namespace {

using common::Status;

// The set is built on the first call and shared afterwards; a function's static is initialised
// once, even with several threads.
const common::DelimiterSet& LogDelimiters() {
  static const common::DelimiterSet delimiters = common::MakeDelimiterSet("\t ;");
  return delimiters;
}

}  // namespace

std::string_view CoordinateText(std::string_view field, char positive, char negative) {
  if (field.empty() || (field.front() != positive && field.front() != negative)) return {};
  // substr stops at the end of the field, so a short field gives what is there and a lone letter
  // gives an empty text.
  return field.substr(1, 9);
}

int32_t MeasuredValueOf(const MeasurementRecord& record, DataSource source) {
  switch (source) {
    case DataSource::kRxQual: return common::ParseInt32Or(record.fields[9], 8);
    case DataSource::kTimingAdvance: return common::ParseInt32Or(record.fields[10], 64);
    case DataSource::kRxLev: break;
  }
  return common::ParseInt32Or(record.fields[8], 0);
}

void ReadRecordFromLine(std::string_view line, DataSource source, MeasurementRecord& record) {
  // The split must come first: everything below but the comment flag reads record.fields, and the
  // views point into those strings. Refilling a record therefore ends the use of views taken from
  // it earlier.
  common::SplitFields(line, record.fields, /*merge=*/true, LogDelimiters());
  record.lon_text = CoordinateText(record.fields[3], 'E', 'W');
  record.lat_text = CoordinateText(record.fields[4], 'N', 'S');
  record.measured_value = MeasuredValueOf(record, source);
  const size_t first = line.find_first_not_of(" \t");
  record.comment = first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

std::optional<double> ParseDegrees(std::string_view text) {
  return common::ParseDecimalAnyPoint(text, ",.");
}

GeoPosition RecordPosition(std::string_view lon_text, std::string_view lat_text) {
  std::optional<double> longitude = ParseDegrees(lon_text);
  std::optional<double> latitude = ParseDegrees(lat_text);
  if (!longitude || !latitude) return {};
  return {*longitude, *latitude};
}

std::optional<GeoPosition> PositionOnTheGlobe(std::string_view lon_text, std::string_view lat_text) {
  std::optional<double> longitude = ParseDegrees(lon_text);
  std::optional<double> latitude = ParseDegrees(lat_text);
  // NaN compares false with everything, so the range tests alone would let it pass; hence the
  // finite tests.
  if (!longitude || !latitude || !std::isfinite(*longitude) || !std::isfinite(*latitude) ||
      std::fabs(*longitude) > 180 || std::fabs(*latitude) > 90)
    return std::nullopt;
  return GeoPosition{*longitude, *latitude};
}

common::StatusOr<std::unique_ptr<LogByteSource>> OpenLogFile(const std::string& path) {
  common::OpenRefusal refusal = common::OpenRefusal::kNone;
  common::StatusOr<std::unique_ptr<LogByteSource>> opened = common::OpenFileToRead(path, &refusal);
  if (opened.ok()) return opened;
  // Only a device or FIFO is an error; anything else unreadable is no log.
  if (refusal == common::OpenRefusal::kNotRegular) return opened.status();
  // The status is ok but the pointer is null, so callers must check both before reading.
  return std::unique_ptr<LogByteSource>();
}

}  // namespace daviderez
