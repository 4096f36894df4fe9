#include "relay/core/relay_protocol.h"

#include <cstdio>

#include "relay/core/local_time.h"

namespace relay {
namespace {

const std::string kProduct = std::string("Fixrelay ") + kRelayVersion;

std::string Code(int code) { return std::to_string(code); }

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Digits only, at least one.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "<letter><degrees>,<five decimals>" with degrees up to `max_degrees`.
bool IsCoordinate(std::string_view field, char letter, int max_degrees) {
  if (field.size() < 2 || field.front() != letter) return false;
  field.remove_prefix(1);
  const size_t comma = field.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view degrees = field.substr(0, comma);
  const std::string_view decimals = field.substr(comma + 1);
  if (!IsDigits(degrees) || degrees.size() > 3 || decimals.size() != 5 || !IsDigits(decimals)) {
    return false;
  }
  const int whole = std::stoi(std::string(degrees));
  return whole < max_degrees || (whole == max_degrees && decimals == "00000");
}

}  // namespace

std::array<std::string, 2> GreetingLines(RelayMode mode, int active_connections) {
  const std::string code = Code(100 + active_connections);
  if (mode == RelayMode::kRaw) {
    return {"$PDOVR," + code + "," + kProduct + " ready",
            "$PDOVR," + code + ",sending raw NMEA data"};
  }
  return {code + " " + kProduct + " ready.", code + " Format is: Status GPStime LON LAT Speed Sats"};
}

std::array<std::string, 3> RefusalLines(RelayMode mode) {
  if (mode == RelayMode::kRaw) {
    return {std::string("$PDOVR,150,") + kProduct + " not ready.",
            "$PDOVR,150,Maximum number of connections reached. Goodbye.",
            std::string("$PDOVR,150,") + kProduct + " connection closed."};
  }
  return {std::string("150 ") + kProduct + " by dovra not ready.",
          "150 Maximum number of connections reached. Goodbye.",
          std::string("150 ") + kProduct + " by dovra connection closed."};
}

std::string ShutdownLine(RelayMode mode) {
  if (mode == RelayMode::kRaw) return std::string("$PDOVR,199,") + kProduct + " closing. Good bye.";
  return std::string("199 ") + kProduct + " closing. Good bye.";
}

int ReportStatusCode(const ReceiverReport& report, LocalDays now) {
  if (!report.valid) return 501;
  if ((now - report.last_fix_time) * kSecondsPerDay > kStaleFixSeconds) return 250;
  return report.satellites >= 3 ? 200 : 210;
}

std::string PositionRecordLine(const ReceiverReport& report, LocalDays now) {
  std::string line = Code(ReportStatusCode(report, now));
  line += ' ';
  line += report.utc_time;
  line += ' ';
  line += report.longitude_hemisphere;
  line += report.longitude;
  line += ' ';
  line += report.latitude_hemisphere;
  line += report.latitude;
  line += ' ';
  line += report.speed_kmh;
  line += ' ';
  line += std::to_string(report.satellites);
  return line;
}

std::string SimulationLine(LocalDays now, std::string_view simulated_position) {
  const LocalDateTime time = SplitLocalDays(now);
  std::string line = "290 ";
  line += TwoDigits(time.hour) + TwoDigits(time.minute) + TwoDigits(time.second);
  line += ' ';
  line += simulated_position;
  return line;
}

bool IsSimulatedPosition(std::string_view text) {
  std::string_view fields[4];
  for (int i = 0; i < 4; ++i) {
    const size_t space = text.find(' ');
    if ((space == std::string_view::npos) != (i == 3)) return false;
    fields[i] = text.substr(0, space);
    if (space != std::string_view::npos) text.remove_prefix(space + 1);
  }
  return IsCoordinate(fields[0], 'E', 180) && IsCoordinate(fields[1], 'N', 90) &&
         IsDigits(fields[2]) && fields[2].size() <= 5 && IsDigits(fields[3]) &&
         fields[3].size() <= 3;
}

std::string RawSentenceLine(std::string_view sentence) {
  while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n')) {
    sentence.remove_suffix(1);
  }
  return std::string(sentence);
}

}  // namespace relay
