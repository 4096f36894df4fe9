#include "display/core/parse_line.h"

#include <array>

#include "common/core/number_text.h"
#include "common/core/split_fields.h"
#include "display/core/position_text.h"

namespace display {
namespace {

// Field slots of a position line: 0 code, 1 time, 2 LON, 3 LAT, 4 speed,
// 5 satellites; 6 and 7 catch what follows and are not used.
constexpr size_t kTime = 1, kLon = 2, kLat = 3, kSpeed = 4, kSats = 5;
constexpr size_t kSlots = 8;
using Fields = std::array<std::string, kSlots>;

const common::DelimiterSet& Blank() {
  static const common::DelimiterSet blank = common::MakeDelimiterSet(" ");
  return blank;
}

bool IsPositionCode(int32_t code) { return (code >= 200 && code <= 210) || code == 290; }

// The relay writes exactly one blank between six fields and leaves a value
// it lacks empty: "200 123456   12 7", or "200  E8.1 N50.1 -1 8" for a time
// the receiver left empty. Read with runs of blanks merged, such a line
// would shift the later fields into the earlier labels. So when a split at
// every blank gives exactly six fields, that split is used, whichever of
// them are empty.
Fields SplitPositionLine(std::string_view line) {
  Fields fields;
  const int count = common::SplitFields(line, fields, /*merge=*/false, Blank());
  if (count != 6) common::SplitFields(line, fields, /*merge=*/true, Blank());
  return fields;
}

}  // namespace

ShownTexts InitialTexts() { return {"- --.--", "- --.--", "0", "000000", 0}; }

ShownTexts PlaceholderTexts() { return {"- --.-----", "- --.-----", "0", "000000", 0}; }

int32_t StatusCode(std::string_view line) {
  return common::ParseInt32Or(line.substr(0, 3), 0);
}

ShownTexts ParseLine(std::string_view line, bool decimal_degrees, char decimal_separator) {
  const int32_t code = StatusCode(line);
  if (code == 250) return {"Timeout", "", "", "", 0};
  if (code == 501) return {"No data", "", "", "", 0};
  ShownTexts shown = PlaceholderTexts();
  if (!IsPositionCode(code)) return shown;

  // Slots that are empty here were missing from the line: they keep their
  // placeholders.
  const Fields fields = SplitPositionLine(line);
  auto position_text = decimal_degrees ? DecimalDegreesText : DegMinSecText;
  if (!fields[kTime].empty()) shown.utc = fields[kTime];
  if (!fields[kLon].empty()) shown.pos_e = position_text(fields[kLon], decimal_separator);
  if (!fields[kLat].empty()) shown.pos_n = position_text(fields[kLat], decimal_separator);
  if (!fields[kSpeed].empty()) shown.speed = fields[kSpeed];
  shown.num_sats = common::ParseInt32Or(fields[kSats], 0);
  return shown;
}

}  // namespace display
