/*
 * Builds and takes apart the relay's text lines. RecordLine writes even empty values, and
 * ReadRecordLine relies on that to tell a missing position from a short line.
 */
#include "common/relay_link/line_protocol.h"

#include <array>

#include "common/core/number_text.h"
#include "common/core/split_fields.h"

namespace relay_link {
namespace {

// Field slots of a record: 0 code, 1 time, 2 LON, 3 LAT, 4 speed,
// 5 satellites; 6 and 7 catch what follows and are not used.
constexpr int kRecordFields = 6;
using Slots = std::array<std::string, 8>;

const common::DelimiterSet& Blank() {
  static const common::DelimiterSet blank = common::MakeDelimiterSet(" ");
  return blank;
}

}  // namespace

bool IsPositionCode(int32_t code) {
  // 205 counts as a position code although no enumerator names it; 250 and 501 do not.
  return (code >= kFixCode && code <= kFewSatellitesCode) || code == kSimulationCode;
}

int32_t StatusCodeOf(std::string_view line) { return common::ParseInt32Or(line.substr(0, 3), 0); }

std::string StatusLine(int32_t code, std::string_view text) {
  std::string line = std::to_string(code);
  line += ' ';
  line += text;
  return line;
}

std::string RecordLine(const Record& record) {
  std::string line = std::to_string(record.code);
  for (const std::string* field : {&record.utc_time, &record.longitude, &record.latitude,
                                   &record.speed_kmh, &record.satellites}) {
    line += ' ';
    line += *field;
  }
  return line;
}

Record ReadRecordLine(std::string_view line) {
  Slots slots;
  // "501 000000   -1 0" gives exactly six pieces, two of them empty, so -1 stays in the speed
  // slot; merging first would move it into the longitude.
  if (common::SplitFields(line, slots, /*merge=*/false, Blank()) != kRecordFields) {
    common::SplitFields(line, slots, /*merge=*/true, Blank());
  }
  return {StatusCodeOf(line), slots[1], slots[2], slots[3], slots[4], slots[5]};
}

}  // namespace relay_link
