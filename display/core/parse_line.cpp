/*
 * Chooses the window's texts by a record's code, then overlays the fields a position record has on
 * the placeholders. ParseLine only reads the line into a record first, so records from any source
 * are shown by the same rules. No state is kept between calls.
 */
#include "display/core/parse_line.h"

#include "common/core/number_text.h"
#include "display/core/position_text.h"

namespace display {

ShownTexts InitialTexts() { return {"- --.--", "- --.--", "0", "000000", 0}; }

ShownTexts PlaceholderTexts() { return {"- --.-----", "- --.-----", "0", "000000", 0}; }

ShownTexts RecordTexts(const relay_link::Record& record, bool decimal_degrees,
                       char decimal_separator) {
  // Stale and missing fixes blank the speed and time instead of showing placeholders, and ignore
  // whatever else the record holds.
  if (record.code == relay_link::kStaleFixCode) return {"Timeout", "", "", "", 0};
  if (record.code == relay_link::kNoFixCode) return {"No data", "", "", "", 0};
  ShownTexts shown = PlaceholderTexts();
  if (!relay_link::IsPositionCode(record.code)) return shown;

  // Fields that are empty were missing from the line: they keep their
  // placeholders.
  auto position_text = decimal_degrees ? DecimalDegreesText : DegMinSecText;
  if (!record.utc_time.empty()) shown.utc = record.utc_time;
  if (!record.longitude.empty()) shown.pos_e = position_text(record.longitude, decimal_separator);
  if (!record.latitude.empty()) shown.pos_n = position_text(record.latitude, decimal_separator);
  if (!record.speed_kmh.empty()) shown.speed = record.speed_kmh;
  // Needs no check for empty, unlike the texts above: the fallback 0 equals the placeholder.
  shown.num_sats = common::ParseInt32Or(record.satellites, 0);
  return shown;
}

ShownTexts ParseLine(std::string_view line, bool decimal_degrees, char decimal_separator) {
  return RecordTexts(relay_link::ReadRecordLine(line), decimal_degrees, decimal_separator);
}

}  // namespace display
