#pragma once
// The measurement log: one GPS-tagged radio measurement per line, fields cut
// at runs of TAB, blank and ";".
//
//   T1  12:00:01 x E10,012345 N53,551230 x x 26202 75 3 B 96 exit
//   0   1        2 3          4          5 6 7     8  9  10 11 12
//
// 0 a free name (of the first line: part of the output names), 3 and 4 the
// longitude and latitude after a letter E/W and N/S (either decimal
// separator), 7 the network code, 8 RxLev as a magnitude in dBm, 9 RxQual
// 0..7, 10-12 an optional note. Lines end in CR LF or LF; a line whose
// coordinates lack their letter is no measurement.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/byte_source.h"
#include "common/core/line_reader.h"
#include "common/core/status.h"
#include "daviderez/core/colour_classes.h"

namespace daviderez {

// The log's fixed name in the working folder.
inline constexpr std::string_view kMeasurementLogPath = "./trace_covsm.log";

inline constexpr int kMeasurementFieldCount = 14;

// One log line cut into its 14 fields (missing ones empty; tokens after the
// 14th ignored), with the values derived from them.
struct MeasurementRecord {
  std::array<std::string, kMeasurementFieldCount> fields;
  // Up to nine characters after the letter of field 3 / 4, empty when the
  // field does not start with E or W / N or S. The letter is never a sign.
  std::string_view lon_text;
  std::string_view lat_text;
  int32_t measured_value = 0;
  // The line's first character other than a blank or tab is ";" or "#": a
  // note of the surveyor's, which the field split cannot tell (";" also
  // parts fields).
  bool comment = false;

  MeasurementRecord() = default;
  // Views point into `fields`, so a copy must not share them.
  MeasurementRecord(const MeasurementRecord&) = delete;
  MeasurementRecord& operator=(const MeasurementRecord&) = delete;
};

// Fills `record` from `line`: fields, coordinate texts and the measured
// value for `source`.
void ReadRecordFromLine(std::string_view line, DataSource source, MeasurementRecord& record);

// Characters 2 to 10 of `field` when it starts with `positive` or
// `negative`, else empty.
std::string_view CoordinateText(std::string_view field, char positive, char negative);

// The measured value: RxLev is field 8 (0 when not a whole number), RxQual
// field 9 (8 when not), timing advance field 10 (64 when not).
int32_t MeasuredValueOf(const MeasurementRecord& record, DataSource source);

// Decimal degrees written with "," or "." (at most one of the two in all),
// optional sign and exponent; nullopt for anything else, empty text included.
std::optional<double> ParseDegrees(std::string_view text);

struct GeoPosition {
  double longitude = 0;
  double latitude = 0;
  bool operator==(const GeoPosition&) const = default;
};

// The record's position; 0, 0 when either text is not a number.
GeoPosition RecordPosition(std::string_view lon_text, std::string_view lat_text);

// The record's position when both texts are finite degrees on the globe
// (longitude within 180, latitude within 90); none otherwise.
std::optional<GeoPosition> PositionOnTheGlobe(std::string_view lon_text, std::string_view lat_text);

// Where a log's bytes come from: the file, or memory in tests.
using LogByteSource = common::ByteSource;

// Opens `path` for reading. No such entry, a folder, or a file that cannot
// be opened (no permission) is no log: a null source. An
// entry that is no regular file (a device, a FIFO) is refused at once, with
// an error naming it, since reading it might never end.
common::StatusOr<std::unique_ptr<LogByteSource>> OpenLogFile(const std::string& path);

// The longest line a log may hold, without its line end.
inline constexpr size_t kMaxLogLineLength = 64 * 1024;

// Reads a log line by line (common/core/line_reader.h), strictly forward:
// a log of any length costs the same memory. A line longer than
// kMaxLogLineLength reads as an empty line (a bad record, which no filter
// lets through). A lone CR stays inside its line. Not thread-safe; not
// copyable.
class MeasurementLogReader : public common::LineReader {
 public:
  // `name` is used in error messages ("./trace_covsm.log").
  MeasurementLogReader(std::unique_ptr<LogByteSource> source, std::string name)
      : LineReader(std::move(source), std::move(name), kMaxLogLineLength) {}
};

}  // namespace daviderez
