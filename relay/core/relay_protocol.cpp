/*
 * Builds the text lines that the relay's clients receive, and reads a simulated position back into
 * numbers. Greeting, refusal and shutdown lines take their form from the mode: RawStatusLine in
 * raw mode, the shared StatusLine in record mode. For a report, PositionRecordLine asks
 * ReportStatusCode for the code and puts it before the receiver's values. SimulationLine passes
 * its position text on unchecked; ParseSimulatedPosition is what tests that form.
 */
#include "relay/core/relay_protocol.h"

#include <cstdio>

#include "common/core/number_text.h"
#include "common/relay_link/line_protocol.h"
#include "relay/core/local_time.h"

namespace relay {
namespace {

using relay_link::StatusLine;

// Constructed during static initialization, so the greeting, refusal and shutdown functions must
// not be called from another file's static initializers.
const std::string kProduct = std::string("Fixrelay ") + kRelayVersion;

std::string Code(int code) { return std::to_string(code); }

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}


// "<letter><degrees>,<five decimals>" with degrees up to `max_degrees`.
bool IsCoordinate(std::string_view field, char letter, int max_degrees) {
  if (field.size() < 2 || field.front() != letter) return false;
  field.remove_prefix(1);
  const size_t comma = field.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view degrees = field.substr(0, comma);
  const std::string_view decimals = field.substr(comma + 1);
  if (!common::AllDigits(degrees) || degrees.size() > 3 || decimals.size() != 5 || !common::AllDigits(decimals)) {
    return false;
  }
  const int whole = std::stoi(std::string(degrees));
  // At the limit itself only zero decimals pass: for 180, "180,00000" is in range and "180,00001"
  // is not, while 179 takes any five digits.
  return whole < max_degrees || (whole == max_degrees && decimals == "00000");
}

// A status line in raw mode: "$PDOVR,<code>,<text>".
std::string RawStatusLine(int code, std::string_view text) {
  return "$PDOVR," + Code(code) + "," + std::string(text);
}

}  // namespace

std::array<std::string, 2> GreetingLines(RelayMode mode, int active_connections) {
  const int code = relay_link::kGreetingCode + active_connections;
  const std::string product = kProduct;
  if (mode == RelayMode::kRaw) {
    return {RawStatusLine(code, product + " ready"), RawStatusLine(code, "sending raw NMEA data")};
  }
  return {StatusLine(code, product + " ready."),
          StatusLine(code, "Format is: Status GPStime LON LAT Speed Sats")};
}

std::array<std::string, 3> RefusalLines(RelayMode mode) {
  const int code = relay_link::kRefusalCode;
  const std::string product = kProduct;
  const char* const full = "Maximum number of connections reached. Goodbye.";
  if (mode == RelayMode::kRaw) {
    return {RawStatusLine(code, product + " not ready."), RawStatusLine(code, full),
            RawStatusLine(code, product + " connection closed.")};
  }
  return {StatusLine(code, product + " by dovra not ready."), StatusLine(code, full),
          StatusLine(code, product + " by dovra connection closed.")};
}

std::string ShutdownLine(RelayMode mode) {
  const std::string text = std::string(kProduct) + " closing. Good bye.";
  if (mode == RelayMode::kRaw) return RawStatusLine(relay_link::kShutdownCode, text);
  return StatusLine(relay_link::kShutdownCode, text);
}

int ReportStatusCode(const ReceiverReport& report, LocalDays now) {
  // Comes before the age test, because a report without a valid fix may still hold the initial
  // time 0, which would count as stale.
  if (!report.valid) return relay_link::kNoFixCode;
  // Local times count in days, hence the factor. A last fix later than now, as after the clock is
  // set back, gives a negative age and counts as fresh.
  if ((now - report.last_fix_time) * kSecondsPerDay > kStaleFixSeconds) {
    return relay_link::kStaleFixCode;
  }
  return report.satellites >= 3 ? relay_link::kFixCode : relay_link::kFewSatellitesCode;
}

std::string PositionRecordLine(const ReceiverReport& report, LocalDays now) {
  // Hemisphere and number are joined without a space, "E" and "11.51667" to "E11.51667", so that
  // each coordinate stays one field.
  return relay_link::RecordLine({ReportStatusCode(report, now), report.utc_time,
                                 report.longitude_hemisphere + report.longitude,
                                 report.latitude_hemisphere + report.latitude, report.speed_kmh,
                                 std::to_string(report.satellites)});
}

std::string SimulationLine(LocalDays now, std::string_view simulated_position) {
  const LocalDateTime time = SplitLocalDays(now);
  // Padding keeps the time at six digits: 9:05:07 gives 090507.
  const std::string hhmmss =
      TwoDigits(time.hour) + TwoDigits(time.minute) + TwoDigits(time.second);
  return StatusLine(relay_link::kSimulationCode, hhmmss + " " + std::string(simulated_position));
}

std::optional<SimulatedFix> ParseSimulatedPosition(std::string_view text) {
  std::string_view fields[4];
  for (int i = 0; i < 4; ++i) {
    const size_t space = text.find(' ');
    // The first three fields must be followed by a space and the fourth must not, so too few and
    // too many fields both fail. A doubled space leaves an empty field or one space too many.
    if ((space == std::string_view::npos) != (i == 3)) return std::nullopt;
    fields[i] = text.substr(0, space);
    if (space != std::string_view::npos) text.remove_prefix(space + 1);
  }
  if (!IsCoordinate(fields[0], 'E', 180) || !IsCoordinate(fields[1], 'N', 90) ||
      !common::AllDigits(fields[2]) || fields[2].size() > 5 || !common::AllDigits(fields[3]) ||
      fields[3].size() > 3) {
    return std::nullopt;
  }
  SimulatedFix fix;
  // The results are used without a test, which relies on the form checks above; substr(1) drops
  // the letter. Up to five digits of speed, at most 99999, fit an int32_t.
  fix.lon = static_cast<double>(*common::ParseDecimal(fields[0].substr(1), ','));
  fix.lat = static_cast<double>(*common::ParseDecimal(fields[1].substr(1), ','));
  fix.speed_kmh = *common::ParseInt32(fields[2]);
  fix.satellites = *common::ParseInt32(fields[3]);
  return fix;
}

std::string RawSentenceLine(std::string_view sentence) {
  // Loops because CR and LF may come singly, together or repeated; a sentence of nothing else
  // becomes empty.
  while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n')) {
    sentence.remove_suffix(1);
  }
  return std::string(sentence);
}

}  // namespace relay
