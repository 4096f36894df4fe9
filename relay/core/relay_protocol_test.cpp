/*
 * Pins, text for text, the lines the relay sends to its TCP clients and the way a simulated
 * position is read. The table-driven tests use SCOPED_TRACE to name the row that failed. Position
 * lines are made from a ReceiverReport, which Fix() fills with a good fix of a chosen age,
 * satellite count and decimal separator. The clock is passed in as a value, so no result depends
 * on when the tests run. For the simulation the tests cover the printed line, the numbers parsed
 * from it and the exact form accepted.
 */
#include "relay/core/relay_protocol.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

// 2024-01-01 12:34:56 local time.
constexpr LocalDays kNoon = 45292.0 + (12 * 3600 + 34 * 60 + 56) / kSecondsPerDay;

// The number in a greeting is 100 plus the client's number: client 1 gets 101, client 10 gets 110,
// and raw client 3 gets 103 as the second field of $PDOVR. A refusal carries 150 and a shutdown
// 199 in both forms.
TEST(RelayProtocolTest, StatusLinesInBothForms) {
  struct Case {
    const char* name;
    std::vector<std::string> got;
    std::vector<std::string> expected;
  };
  // Copies whatever container the line functions return into a vector, so that one Case type fits
  // them all and the comparison checks the number and order of the lines too.
  auto v = [](auto lines) { return std::vector<std::string>(lines.begin(), lines.end()); };
  const Case cases[] = {
      {"greeting first client, record", v(GreetingLines(RelayMode::kRecord, 1)),
       {"101 Fixrelay 0.72 ready.", "101 Format is: Status GPStime LON LAT Speed Sats"}},
      {"greeting tenth client, record", v(GreetingLines(RelayMode::kRecord, 10)),
       {"110 Fixrelay 0.72 ready.", "110 Format is: Status GPStime LON LAT Speed Sats"}},
      {"greeting, raw", v(GreetingLines(RelayMode::kRaw, 3)),
       {"$PDOVR,103,Fixrelay 0.72 ready", "$PDOVR,103,sending raw NMEA data"}},
      {"refusal, record", v(RefusalLines(RelayMode::kRecord)),
       {"150 Fixrelay 0.72 by dovra not ready.",
        "150 Maximum number of connections reached. Goodbye.",
        "150 Fixrelay 0.72 by dovra connection closed."}},
      {"refusal, raw", v(RefusalLines(RelayMode::kRaw)),
       {"$PDOVR,150,Fixrelay 0.72 not ready.",
        "$PDOVR,150,Maximum number of connections reached. Goodbye.",
        "$PDOVR,150,Fixrelay 0.72 connection closed."}},
      {"shutdown, record", {ShutdownLine(RelayMode::kRecord)},
       {"199 Fixrelay 0.72 closing. Good bye."}},
      {"shutdown, raw", {ShutdownLine(RelayMode::kRaw)},
       {"$PDOVR,199,Fixrelay 0.72 closing. Good bye."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

// Times are in days, so the age in seconds is divided by kSecondsPerDay before it is taken off
// kNoon. The separator goes into both coordinates, which the report holds as text.
ReceiverReport Fix(int satellites, double age_seconds, char separator = '.') {
  ReceiverReport report;
  report.valid = true;
  report.last_fix_time = kNoon - age_seconds / kSecondsPerDay;
  report.satellites = satellites;
  report.utc_time = "123519.000";
  report.latitude = std::string("48") + separator + "11730";
  report.latitude_hemisphere = "N";
  report.longitude = std::string("11") + separator + "51667";
  report.longitude_hemisphere = "E";
  report.speed_kmh = "41";
  return report;
}

TEST(RelayProtocolTest, PositionRecordLines) {
  ReceiverReport no_fix;  // as the receiver starts
  no_fix.utc_time = "000000";
  no_fix.speed_kmh = "-1";
  ReceiverReport lost_fix = Fix(5, 1);
  // Only the valid flag changes. A fix 1 s old with 5 satellites would otherwise count as good, so
  // this row shows that the flag outranks age and satellites.
  lost_fix.valid = false;
  struct Case {
    const char* name;
    ReceiverReport report;
    const char* expected;
  };
  // Without a valid fix the status is 501, past 20 s it is 250, and a fresh fix gives 200 with 3
  // satellites but 210 with 2. The ages 19.999 and 20.5 keep clear of the limit itself, where
  // rounding of the day fraction could decide.
  const Case cases[] = {
      {"no fix yet: empty position fields keep their spaces", no_fix, "501 000000   -1 0"},
      {"lost fix keeps the last values", lost_fix, "501 123519.000 E11.51667 N48.11730 41 5"},
      {"fresh, 3 satellites", Fix(3, 0), "200 123519.000 E11.51667 N48.11730 41 3"},
      {"fresh, 2 satellites", Fix(2, 0), "210 123519.000 E11.51667 N48.11730 41 2"},
      {"20 s old is still fresh", Fix(8, 19.999), "200 123519.000 E11.51667 N48.11730 41 8"},
      {"older than 20 s is stale", Fix(8, 20.5), "250 123519.000 E11.51667 N48.11730 41 8"},
      {"decimal comma as given", Fix(8, 0, ','), "200 123519.000 E11,51667 N48,11730 41 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PositionRecordLine(c.report, kNoon), c.expected);
  }
}

// The time comes from the fraction of the day count: 45296 of 86400 seconds is 12:34:56, while the
// whole number 45292.0 is midnight and must still print six digits.
TEST(RelayProtocolTest, SimulationLineCarriesTheLocalClockTime) {
  EXPECT_EQ(SimulationLine(kNoon, "E9,99363 N53,55034 0 8"), "290 123456 E9,99363 N53,55034 0 8");
  EXPECT_EQ(SimulationLine(45292.0, "E9,99363 N53,55034 0 8"), "290 000000 E9,99363 N53,55034 0 8");
}

TEST(RelayProtocolTest, SimulatedPositionNumbers) {
  struct Case {
    const char* text;
    double lon, lat, speed_kmh;
    int32_t satellites;
  } cases[] = {
      {"E9,99363 N53,55034 36 8", 9.99363, 53.55034, 36, 8},
      {"E180,00000 N90,00000 99999 999", 180, 90, 99999, 999},
      {"E0,00001 N007,50000 0 0", 0.00001, 7.5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SimulatedFix> fix = ParseSimulatedPosition(c.text);
    // Fatal, since the lines below dereference the result.
    ASSERT_TRUE(fix);
    EXPECT_DOUBLE_EQ(fix->lon, c.lon);
    EXPECT_DOUBLE_EQ(fix->lat, c.lat);
    EXPECT_EQ(fix->speed_kmh, c.speed_kmh);
    EXPECT_EQ(fix->satellites, c.satellites);
  }
}

TEST(RelayProtocolTest, SimulatedPositionForm) {
  for (const char* good : {"E9,99363 N53,55034 0 8", "E180,00000 N90,00000 120 12",
                           "E0,00000 N0,00000 0 0", kDefaultSimulatedPosition}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(IsSimulatedPosition(good));
  }
  // N90,00001 is the smallest step past the latitude limit. The text with a line end inside has to
  // fail because the position becomes part of a status line: accepted, it would reach a client as
  // two lines.
  for (const char* bad :
       {"", "E9.99363 N53.55034 0 8", "W9,99363 N53,55034 0 8", "E9,99363 S53,55034 0 8",
        "N53,55034 E9,99363 0 8", "E9,9936 N53,55034 0 8", "E9,99363  N53,55034 0 8",
        "E9,99363 N53,55034 0", "E9,99363 N53,55034 0 8 ", "E9,99363 N53,55034 -1 8",
        "E181,00000 N53,55034 0 8", "E9,99363 N90,00001 0 8", "E,99363 N53,55034 0 8",
        "E9,99363 N53,55034 0 8\r\n200 spoofed", "X9,99363 N53,55034 0 8",
        "E9,99363 Nabc 0 8", "E9,99363 N53,55034 0 x", "E9,99363 N53,55034 123456 8",
        "E9,99363 N53,55034 0 1234"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsSimulatedPosition(bad));
  }
}

TEST(RelayProtocolTest, RawSentenceEndsInExactlyOneLineEnd) {
  const std::string body = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  for (const std::string& sentence : {body, body + "\r", body + "\r\n", body + "\r\r\n"}) {
    // The four texts look alike when printed, so the trace gives their length, which grows by one
    // from each to the next.
    SCOPED_TRACE(sentence.size());
    EXPECT_EQ(WithLineEnd(RawSentenceLine(sentence)), body + "\r\n");
  }
}

}  // namespace
}  // namespace relay
