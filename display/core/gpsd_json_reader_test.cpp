/*
 * Feeds report lines to a GpsdJsonReader and checks two things: what the last line was taken for,
 * and the record left afterwards. Order matters within a case, because the reader carries its
 * record and satellite count from line to line. Most cases are table rows run through ExpectCases.
 * The ignored lines have their own loop, which compares the record before and after, and the last
 * test passes records on to RecordTexts to compare the texts with those of relay lines.
 */
#include "display/core/gpsd_json_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display/core/parse_line.h"

namespace relay_link {
// Has to stand in Record's own namespace: gtest finds it by argument-dependent lookup and
// otherwise falls back to its generic printing when a comparison fails.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.code << " \"" << r.utc_time << "\" \"" << r.longitude << "\" \"" << r.latitude
      << "\" \"" << r.speed_kmh << "\" \"" << r.satellites << "\"}";
}
}  // namespace relay_link

namespace display {

// Declared outside the unnamed namespace on purpose; inside it this would be a different function
// with internal linkage, without the definition it refers to.
void PrintTo(const ShownTexts& shown, std::ostream* os);  // in parse_line_test.cpp

namespace {

using Report = GpsdJsonReader::Report;
using relay_link::Record;

// As gpsd 3.22 writes them (shortened).
constexpr char kVersion[] =
    R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})";
constexpr char kTpv[] =
    R"({"class":"TPV","device":"/dev/pts/3","mode":3,"time":"2015-04-23T10:21:28.000Z",)"
    R"("ept":0.005,"lat":51.484372,"lon":6.538183,"alt":31.7,"speed":3.1,"track":72.8})";
// The two entries with "used" true agree with "uSat" 2, while "nSat" is 3, so a reader that took
// the wrong count would show 3.
constexpr char kSky[] =
    R"({"class":"SKY","device":"/dev/pts/3","nSat":3,"uSat":2,"satellites":[)"
    R"({"PRN":5,"el":45.0,"az":120.0,"ss":40.0,"used":true},)"
    R"({"PRN":7,"el":10.0,"az":220.0,"ss":0.0,"used":false},)"
    R"({"PRN":9,"el":75.0,"az":20.0,"ss":44.0,"used":true}]})";
const Record kTpvRecord{200, "102128", "E6.53818", "N51.48437", "11", "0"};

struct ReadCase {
  const char* name;
  std::vector<std::string> lines;  // read in order
  Report last;                     // what the last line was
  Record record;                   // record() afterwards
};

// Each case gets a new reader, so no satellite count or fix leaks from one row into the next. Only
// the last line's report is compared; what earlier lines did shows through the record alone.
void ExpectCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    GpsdJsonReader reader;
    Report report = Report::kIgnored;
    for (const std::string& line : c.lines) report = reader.ReadLine(line);
    EXPECT_EQ(report, c.last);
    EXPECT_EQ(reader.record(), c.record);
  }
}

// SKY and TPV are tried in both orders and must end in the same record. Longitude -0.000004 rounds
// to zero but keeps its "W", since the letter comes from the sign before rounding. The limits
// themselves are accepted: latitude 90, longitude -180, and 1e5 m/s, which gives 360000 km/h.
TEST(GpsdJsonReaderTest, ReportsBecomeRecords) {
  Record with_sats = kTpvRecord;
  with_sats.satellites = "2";
  ExpectCases({
      {"the greeting shows as a status line", {kVersion}, Report::kVersion, {}},
      {"a fix", {kVersion, kTpv}, Report::kFix, kTpvRecord},
      {"satellites of the SKY before it", {kSky, kTpv}, Report::kFix, with_sats},
      {"satellites of the SKY after it", {kTpv, kSky}, Report::kSatellites, with_sats},
      {"a SKY before any fix shows nothing yet", {kVersion, kSky}, Report::kSatellites, {}},
      {"southern and western, below ten degrees",
       {R"({"class":"TPV","mode":2,"lat":-3.5,"lon":-0.000004,"speed":0})"},
       Report::kFix, {200, "", "W0.00000", "S3.50000", "0", "0"}},
      {"the limits of the earth",
       {R"({"class":"TPV","mode":3,"lat":90,"lon":-180,"speed":1e5})"},
       Report::kFix, {200, "", "W180.00000", "N90.00000", "360000", "0"}},
      {"blanks and CR around the object",
       {std::string(" \t") + kTpv + " \r"}, Report::kFix, kTpvRecord},
  });
}

// mode below 2 shows as a 501 line does, whatever else the object holds.
TEST(GpsdJsonReaderTest, NoFixBelowMode2) {
  // The satellites are "0" here even after a SKY that counted 2. The reader keeps that count apart
  // from the record, so the next fix shows "2" again without another SKY.
  const Record no_fix{501, "", "", "", "", "0"};
  ExpectCases({
      {"mode 1", {kTpv, R"({"class":"TPV","mode":1,"time":"2015-04-23T10:21:29.000Z"})"},
       Report::kFix, no_fix},
      {"mode 0 with a position", {R"({"class":"TPV","mode":0,"lat":1.0,"lon":2.0})"},
       Report::kFix, no_fix},
      {"satellites after no fix stay unseen", {kSky, R"({"class":"TPV","mode":1})", kSky},
       Report::kSatellites, no_fix},
      {"the next fix has them again", {kSky, R"({"class":"TPV","mode":1})", kTpv},
       Report::kFix, {200, "102128", "E6.53818", "N51.48437", "11", "2"}},
  });
}

// A value that is missing or not of its form leaves its field empty; its
// label keeps the placeholder.
TEST(GpsdJsonReaderTest, MissingOrOddValuesLeaveTheirFieldEmpty) {
  // One bad value empties its own field only; the code stays 200. The seconds 1253593085 leave
  // 15485 after whole days, which is 04:18:05. 1.25 m/s is exactly 4.5 km/h and goes to the even
  // 4. The time with letters has its colons in the right places, so checking the layout alone
  // would let it through. In the SKY list only a "used" that is the boolean true counts: 1, a
  // missing key and the bare 7 do not. An empty list is a valid count of 0.
  ExpectCases({
      {"no time (a receiver without a clock yet)",
       {R"({"class":"TPV","mode":2,"lat":50.5,"lon":8.25,"speed":0.5})"},
       Report::kFix, {200, "", "E8.25000", "N50.50000", "2", "0"}},
      {"time as seconds since 1970", {R"({"class":"TPV","mode":2,"time":1253593085.47})"},
       Report::kFix, {200, "041805", "", "", "", "0"}},
      {"time without clock", {R"({"class":"TPV","mode":2,"time":"2015-04-23"})"},
       Report::kFix, {200, "", "", "", "", "0"}},
      {"time with letters", {R"({"class":"TPV","mode":2,"time":"2015-04-23Tab:cd:efZ"})"},
       Report::kFix, {200, "", "", "", "", "0"}},
      {"latitude beyond the pole, longitude as text",
       {R"({"class":"TPV","mode":3,"lat":90.5,"lon":"8.25","speed":-1})"},
       Report::kFix, {200, "", "", "", "", "0"}},
      {"speed half way between rounds as printf does: 1.25 m/s, 4.5 km/h",
       {R"({"class":"TPV","mode":3,"speed":1.25})"}, Report::kFix, {200, "", "", "", "4", "0"}},
      {"speed 1.3 m/s is 4.68 km/h", {R"({"class":"TPV","mode":3,"speed":1.3})"},
       Report::kFix, {200, "", "", "", "5", "0"}},
      {"speed beyond any receiver", {R"({"class":"TPV","mode":3,"speed":1e300})"},
       Report::kFix, {200, "", "", "", "", "0"}},
      {"SKY with used flags only",
       {kTpv, R"({"class":"SKY","satellites":[{"used":true},{"used":false},{"used":true},)"
              R"({"used":1},{"PRN":3},7]})"},
       Report::kSatellites, {200, "102128", "E6.53818", "N51.48437", "11", "2"}},
      {"SKY with an empty list", {kTpv, R"({"class":"SKY","satellites":[]})"},
       Report::kSatellites, {200, "102128", "E6.53818", "N51.48437", "11", "0"}},
  });
}

// Nothing of these changes what is shown.
TEST(GpsdJsonReaderTest, WhatItDoesNotKnowIsIgnored) {
  // Many of these are one step away from a line that is read: the class in lower case, a "mode"
  // that is text or a fraction, a negative "uSat", a second object after the first. "nSat" alone
  // is no substitute for a count of satellites in use.
  const std::vector<std::string> ignored = {
      R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/3"}]})",
      R"({"class":"WATCH","enable":true,"json":true})",
      R"({"class":"ERROR","message":"Unrecognized request"})",
      R"({"class":"tpv","mode":3,"lat":1,"lon":1})",
      R"({"mode":3,"lat":1,"lon":1})",
      R"({"class":3})",
      R"({"class":"TPV","lat":1,"lon":1})",
      R"({"class":"TPV","mode":"3","lat":1,"lon":1})",
      R"({"class":"TPV","mode":2.5})",
      R"({"class":"SKY","nSat":4})",
      R"({"class":"SKY","uSat":-1})",
      R"({"class":"SKY","uSat":"4"})",
      R"({"class":"TPV","mode":3,"lat":1,"lon":1}garbage)",
      R"({"class":"TPV","mode":3,"lat":1,"lon":1}{"class":"SKY","uSat":4})",
      R"({"class":"TPV","mode":3,"lat":1,)",
      R"([{"class":"TPV","mode":3}])",
      "200 123456 E8.12345 N50.12345 12 7",
      "",
      "\xFF\xFE{",
      "{\"class\":\"TPV\",\"mode\":3,\"device\":\"\xFF\"}",  // not UTF-8
  };
  for (const std::string& line : ignored) {
    SCOPED_TRACE(line);
    GpsdJsonReader reader;
    // Loaded with a fix and 2 satellites first, so that a line which wrongly reset the record
    // would be noticed; on a new reader such a reset would look like no change.
    reader.ReadLine(kTpv);
    reader.ReadLine(kSky);
    // Must be a copy: record() returns a reference to the reader's member, and a reference would
    // be compared with itself below.
    const Record before = reader.record();
    EXPECT_EQ(reader.ReadLine(line), Report::kIgnored);
    EXPECT_EQ(reader.record(), before);
  }
}

// Shown as the relay's lines are: a TPV is a 200 line, mode 1 a 501 line.
TEST(GpsdJsonReaderTest, ShownAsTheRelaysLinesAre) {
  // One reader goes from fix to no fix to greeting, so each step also shows that nothing of the
  // previous state remains in the texts.
  GpsdJsonReader reader;
  reader.ReadLine(kSky);
  reader.ReadLine(kTpv);
  EXPECT_EQ(RecordTexts(reader.record(), false, '.'),
            ParseLine("200 102128 E6.53818 N51.48437 11 2", false, '.'));
  // Same record as decimal degrees with a comma. The longitude has two blanks after its letter
  // because it is below 10 degrees.
  EXPECT_EQ(RecordTexts(reader.record(), true, ','),
            (ShownTexts{"E  6,53818\xB0", "N 51,48437\xB0", "11", "102128", 2}));
  // Only the code decides the texts of a 501 record, so the time and the -1 in the relay's line
  // make no difference to the comparison.
  reader.ReadLine(R"({"class":"TPV","mode":1})");
  EXPECT_EQ(RecordTexts(reader.record(), false, '.'), ParseLine("501 000000   -1 0", false, '.'));
  // A greeting that arrives after a fix takes the position off the display, as happens when a
  // server greets again.
  reader.ReadLine(kVersion);
  EXPECT_EQ(RecordTexts(reader.record(), false, '.'), PlaceholderTexts());
}

}  // namespace
}  // namespace display
