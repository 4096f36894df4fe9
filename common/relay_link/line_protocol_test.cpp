/*
 * Checks that writing and reading a line are inverse for the writer's own form, how other forms
 * are read, and which codes count as positions. The tests are tables whose rows are traced by name
 * or line, so a failure names its row.
 */
#include "common/relay_link/line_protocol.h"

#include <gtest/gtest.h>

#include <ostream>

namespace relay_link {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Record; inside the unnamed namespace below it would not be found and failures would print raw
// bytes.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.code << " \"" << r.utc_time << "\" \"" << r.longitude << "\" \"" << r.latitude
      << "\" \"" << r.speed_kmh << "\" \"" << r.satellites << "\"}";
}

namespace {

// Whatever values the writer is given, the reader gets each back in its own
// field: the relay and the viewer agree on the line.
TEST(LineProtocolTest, RecordsReadBackFieldByField) {
  struct RecordCase {
    const char* name;
    Record record;
    const char* line;
  };
  // The last row has five blanks after the code, one before each empty value; an editor that trims
  // blanks inside the literal would break it.
  const RecordCase cases[] = {
      {"fresh fix", {kFixCode, "123519", "E11.51667", "N48.11730", "41", "8"},
       "200 123519 E11.51667 N48.11730 41 8"},
      {"few satellites, time with decimals",
       {kFewSatellitesCode, "123519.000", "W0.50000", "S33.00001", "0", "2"},
       "210 123519.000 W0.50000 S33.00001 0 2"},
      {"no fix yet: empty position", {kNoFixCode, "000000", "", "", "-1", "0"},
       "501 000000   -1 0"},
      {"stale fix with decimal commas", {kStaleFixCode, "235959", "E9,99363", "N53,55034", "3", "5"},
       "250 235959 E9,99363 N53,55034 3 5"},
      {"no time", {kFixCode, "", "E8.1", "N50.1", "-1", "8"}, "200  E8.1 N50.1 -1 8"},
      {"nothing but the code", {kNoFixCode, "", "", "", "", ""}, "501     "},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directions are compared with the same literal, so a matching mistake in writer and
    // reader cannot cancel out.
    EXPECT_EQ(RecordLine(c.record), c.line);
    EXPECT_EQ(ReadRecordLine(c.line), c.record);
  }
}

// Lines not of the writer's exact form: cut short, extra blanks, more fields.
TEST(LineProtocolTest, OtherLinesSplitAtRunsOfBlanks) {
  struct ReadCase {
    const char* line;
    Record record;
  };
  // The last row splits into seven pieces at single blanks, so it is read again with blanks
  // merged: 200 lands in slot 0, while the code comes from the first three characters, " 20", and
  // is 0.
  const ReadCase cases[] = {
      {"200 123456", {kFixCode, "123456", "", "", "", ""}},
      {"200  123456   E8.1 N50.1  12 7  ", {kFixCode, "123456", "E8.1", "N50.1", "12", "7"}},
      {"200 1 E2 N3 4 5 6 7 8", {kFixCode, "1", "E2", "N3", "4", "5"}},
      {"", {0, "", "", "", "", ""}},
      {" 200 1 E2 N3 4 5", {0, "1", "E2", "N3", "4", "5"}},  // a blank first: no code
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReadRecordLine(c.line), c.record);
  }
}

TEST(LineProtocolTest, StatusCodes) {
  struct CodeCase {
    const char* line;
    int32_t code;
    bool position;
  };
  // 210 and 211 mark the upper edge of the position range, and 20 shows that a short line is still
  // read as a number.
  const CodeCase cases[] = {
      {"101 Fixrelay 0.72 ready.", 101, false},
      {"150 Maximum number of connections reached. Goodbye.", 150, false},
      {"199 closing", 199, false},
      {"200 1 E2 N3 4 5", 200, true},
      {"205", 205, true},
      {"210 1 E2 N3 4 5", 210, true},
      {"211 x", 211, false},
      {"250 1 E2 N3 4 5", 250, false},
      {"290 1 E2 N3 4 5", 290, true},
      {"501 000000   -1 0", 501, false},
      {"20", 20, false},
      {" 200", 0, false},
      {"abc", 0, false},
      {"", 0, false},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StatusCodeOf(c.line), c.code);
    EXPECT_EQ(IsPositionCode(StatusCodeOf(c.line)), c.position);
  }
  EXPECT_EQ(StatusLine(kGreetingCode + 3, "Fixrelay 0.72 ready."), "103 Fixrelay 0.72 ready.");
}

}  // namespace
}  // namespace relay_link
