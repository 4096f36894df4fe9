/*
 * Feeds NMEA sentences to a FixModel and compares the reports it returns with expected ones,
 * mostly as text lines, so one comparison covers both the values and the number of reports.
 * Summary, Members and Estimates turn a report into text, showing different parts of it, and
 * Replay or a loop in the test gathers the lines in order. A new model is made for each case,
 * since a model carries the date, the learned end of a cycle, GSA and the satellite tables from
 * sentence to sentence. Many lists close with a sentence of a later time, because that is what
 * completes the cycle under test.
 */
#include "relay/core/fix_model.h"

#include <gtest/gtest.h>

#include "relay/core/relay_protocol.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "relay/core/nmea_framer.h"
#include "relay/tests/capture_file.h"
#include "relay/tests/receiver_sentence.h"

namespace relay {
namespace {

using testing::WithChecksum;

// A report in one line: mode, time ("-" without), then what is present.
std::string Summary(const PositionReport& p) {
  // The mode prints as its protocol number, 3 for k3D. Geoid separation, status, climb and the
  // error estimates do not show up in this line; Members and Estimates cover them.
  std::string text = std::to_string(static_cast<int>(p.mode)) + " " + (p.time.empty() ? "-" : p.time);
  char part[64];
  // A position prints only when both halves are there, so a report with a lone latitude looks like
  // one with no position. Six decimals of a degree are about 0.1 m of latitude.
  if (p.lat && p.lon) {
    std::snprintf(part, sizeof part, " %.6f %.6f", *p.lat, *p.lon);
    text += part;
  }
  if (p.alt_msl) {
    std::snprintf(part, sizeof part, " msl=%.1f", *p.alt_msl);
    text += part;
  }
  if (p.alt_hae) {
    std::snprintf(part, sizeof part, " hae=%.1f", *p.alt_hae);
    text += part;
  }
  if (p.speed) {
    std::snprintf(part, sizeof part, " v=%.3f", *p.speed);
    text += part;
  }
  if (p.track) {
    std::snprintf(part, sizeof part, " t=%.1f", *p.track);
    text += part;
  }
  return text;
}

// Feeds sentences and notes each position report with the index of the
// sentence that completed it: "3: <summary>".
std::vector<std::string> Replay(const std::vector<std::string>& sentences) {
  FixModel model;
  std::vector<std::string> reports;
  for (size_t i = 0; i < sentences.size(); ++i) {
    // One sentence can complete two cycles, which gives two lines with the same index. A cycle
    // still open after the last sentence gives no line at all.
    for (const CycleReport& report : model.ReadSentence(sentences[i])) {
      reports.push_back(std::to_string(i) + ": " + Summary(report.position));
    }
  }
  return reports;
}

const std::string kGga1 = WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kGga2 = WithChecksum("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
// The speed is in knots: 22.4 x 0.514444 = 11.524 m/s. Of the shared sentences only the two RMCs
// carry a date (230394, 23 March 1994), so a case without them or a ZDA expects "-" as the time.
const std::string kRmc1 =
    WithChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
const std::string kRmc2 =
    WithChecksum("GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
// With no time of its own, it neither begins nor ends a cycle, so it can stand before, between or
// after the timed sentences.
const std::string kGsa3 = WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
// What kGga1 (or 2) and kRmc1 (or 2) say together, in each mode.
const std::string k3d1 = "3 1994-03-23T12:35:19.000Z 48.117300 11.516667 msl=545.4 hae=592.3 v=11.524 t=84.4";
const std::string k3d2 = "3 1994-03-23T12:35:20.000Z 48.117300 11.516667 msl=545.4 hae=592.3 v=11.524 t=84.4";
// Without the heights, although kGga1 carries them: they belong to mode 3 and must vanish when GSA
// says 2D or when GGA is dropped.
const std::string k2d1 = "2 1994-03-23T12:35:19.000Z 48.117300 11.516667 v=11.524 t=84.4";

struct CycleCase {
  const char* name;
  std::vector<std::string> sentences;
  std::vector<std::string> reports;  // "<index of the completing sentence>: <summary>"
};

// In the first case nothing is known yet about the receiver's order, so the first second is
// reported only at index 3, when kGga2 brings a new time. That also teaches the model that RMC
// came last, and the next second goes out at index 5 with its own RMC.
TEST(FixModelTest, ReportsEachCycleOnceWithItsOwnValues) {
  // Where a list repeats one sentence type, its second sentence completes two cycles: it closes
  // the old one by its new time and its own as the known last type. In the midnight case the GGA
  // of 000000 differs from the RMC that ended the day, so its cycle waits for 000001 and both come
  // out at index 2, dated 1 January 2025.
  const CycleCase cases[] = {
      {"the end of a cycle is learned: the second is reported at its last sentence",
       {kGga1, kGsa3, kRmc1, kGga2, kGsa3, kRmc2},
       {"3: " + k3d1, "5: " + k3d2}},
      {"GGA without RMC: no date, so no time",
       {kGga1, kGga2},
       {"1: 3 - 48.117300 11.516667 msl=545.4 hae=592.3",
        "1: 3 - 48.117300 11.516667 msl=545.4 hae=592.3"}},
      {"ZDA gives the date",
       {kGga1, WithChecksum("GPZDA,123519.00,23,03,1994,00,00"), kGga2},
       {"2: 3 1994-03-23T12:35:19.000Z 48.117300 11.516667 msl=545.4 hae=592.3"}},
      {"RMC status V: no fix, the time alone",
       {WithChecksum("GPRMC,120000,V,,,,,,,230394,,"), WithChecksum("GPRMC,120001,V,,,,,,,230394,,")},
       {"1: 1 1994-03-23T12:00:00.000Z", "1: 1 1994-03-23T12:00:01.000Z"}},
      {"RMC status V with a stale position: none reported",
       {WithChecksum("GPRMC,120000,V,4807.038,N,01131.000,E,0.0,,230394,,"), kGga2},
       {"1: 1 1994-03-23T12:00:00.000Z"}},
      {"GSA mode 1", {kGga1, WithChecksum("GPGSA,A,1,,,,,,,,,,,,,,,"), kRmc1, kGga2},
       {"3: 1 1994-03-23T12:35:19.000Z"}},
      {"GSA mode 2: no altitude", {kGga1, WithChecksum("GPGSA,A,2,04,05,09,,,,,,,,,,2.5,1.3,2.1"), kRmc1, kGga2},
       {"3: " + k2d1}},
      {"GSA mode 3", {kGga1, kGsa3, kRmc1, kGga2}, {"3: " + k3d1}},
      {"without GSA: GGA's fix with an altitude is 3D", {kGga1, kRmc1, kGga2}, {"2: " + k3d1}},
      {"GGA quality 0 is no fix whatever GSA said before",
       {kGsa3, WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"), kRmc1, kGga2},
       {"3: 1 1994-03-23T12:35:19.000Z"}},
      {"a checksum error drops the sentence: RMC alone gives 2D",
       {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r", kRmc1, kRmc2},
       {"2: " + k2d1, "2: 2 1994-03-23T12:35:20.000Z 48.117300 11.516667 v=11.524 t=84.4"}},
      {"empty fields are unknown",
       {WithChecksum("GPGGA,123519,,,,,0,00,99.99,,,,,,"),
        WithChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,"), kGga2},
       {"2: 1 1994-03-23T12:35:19.000Z"}},
      {"an empty speed and track are left out",
       {WithChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,"), kGga2},
       {"1: 2 1994-03-23T12:35:19.000Z 48.117300 11.516667"}},
      {"southern and western positions are negative",
       {WithChecksum("GPRMC,142216,A,3348.452,S,11821.143,W,000.0,353.6,081002,013.8,E"),
        WithChecksum("GPGGA,142218,3348.451,S,11821.144,W,1,05,1.8,38.4,M,-32.4,M,,")},
       {"1: 2 2002-10-08T14:22:16.000Z -33.807533 -118.352383 v=0.000 t=353.6"}},
      {"a receiver that sends only RMC, with the combined talker",
       {WithChecksum("GNRMC,021613.949,A,5029.3800,N,10441.0389,W,0.009850,267.99,280706,,"),
        WithChecksum("GNRMC,021614.949,A,5029.3800,N,10441.0388,W,0.016538,341.48,280706,,"),
        WithChecksum("GNRMC,021615.949,A,5029.3799,N,10441.0387,W,0.024470,357.79,280706,,")},
       {"1: 2 2006-07-28T02:16:13.949Z 50.489667 -104.683982 v=0.005 t=268.0",
        "1: 2 2006-07-28T02:16:14.949Z 50.489667 -104.683980 v=0.009 t=341.5",
        "2: 2 2006-07-28T02:16:15.949Z 50.489665 -104.683978 v=0.013 t=357.8"}},
      {"a second without its own position reports none",
       {kGga1, kRmc1, WithChecksum("GPGGA,123520,,,,,0,00,,,M,,M,,"),
        WithChecksum("GPRMC,123520,V,,,,,,,230394,,")},
       {"2: " + k3d1, "3: 1 1994-03-23T12:35:20.000Z"}},
      {"the date is carried past midnight",
       {WithChecksum("GPRMC,235959,A,4807.038,N,01131.000,E,0.0,0.0,311224,,"),
        WithChecksum("GPGGA,000000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        WithChecksum("GPGGA,000001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
       {"1: 2 2024-12-31T23:59:59.000Z 48.117300 11.516667 v=0.000 t=0.0",
        "2: 3 2025-01-01T00:00:00.000Z 48.117300 11.516667 msl=545.4 hae=592.3",
        "2: 3 2025-01-01T00:00:01.000Z 48.117300 11.516667 msl=545.4 hae=592.3"}},
      {"proprietary, unknown and broken sentences change nothing",
       {kGga1, "$PGRME,19.2,M,28.7,M,34.6,M*18\r", WithChecksum("GPGGA"), "$\r",
        WithChecksum("GPXYZ,1,2,3"), kRmc1, kGga2},
       {"6: " + k3d1}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole list also catches a report too many or too few. A mismatch does not stop
    // the loop, so the remaining cases still run under their own names.
    EXPECT_EQ(Replay(c.sentences), c.reports);
  }
}

// The members of a cycle's report by their JSON names: the mode, what the
// position holds, and the DOPs of a sky that came with it.
std::string Members(const CycleReport& report) {
  const PositionReport& p = report.position;
  std::string text = std::to_string(static_cast<int>(p.mode));
  // Holds pointers to the optionals inside the report, in the order the names are printed; the
  // expected strings must keep that order. Values are left out: 1e308 with Summary's format would
  // need over 300 characters, far past its 64-byte part.
  const std::pair<const char*, const std::optional<double>*> members[] = {
      {"lat", &p.lat},           {"lon", &p.lon},     {"altMSL", &p.alt_msl}, {"altHAE", &p.alt_hae},
      {"geoidSep", &p.geoid_sep}, {"speed", &p.speed}, {"track", &p.track}};
  for (const auto& [name, value] : members) {
    // Tests whether the optional holds something, not whether it is nonzero, so a speed of 0 would
    // be listed.
    if (*value) text += std::string(" ") + name;
  }
  // A sky without DOPs still prints " sky:", which keeps it apart from a report that has no sky.
  if (report.sky) {
    text += " sky:";
    if (report.sky->pdop) text += " pdop";
    if (report.sky->hdop) text += " hdop";
    if (report.sky->vdop) text += " vdop";
  }
  return text;
}

// A double ends near 1.8e308, so 1e400 cannot be held while 1e308 can. Two altitudes of 1e308 are
// each kept, but their sum overflows and only altHAE is missing. An unreadable latitude takes the
// longitude with it, as a position needs both, and the mode falls to 1.
TEST(FixModelTest, ANumberPastWhatADoubleHoldsIsUnknown) {
  const struct {
    const char* name;
    std::vector<std::string> sentences;
    std::string first;  // Members() of the first report
  } cases[] = {
      {"exponents within range are read",
       {WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5.454e2,M,4.69E1,M,,"), kGga2},
       "3 lat lon altMSL altHAE geoidSep"},
      {"an altitude past a double: GGA's fix without an altitude is 2D",
       {WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,1e400,M,46.9,M,,"), kGga2},
       "2 lat lon"},
      {"altitudes whose sum is past a double: no height above the ellipsoid",
       {WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,1e308,M,1e308,M,,"), kGga2},
       "3 lat lon altMSL geoidSep"},
      {"a latitude past a double: no position",
       {WithChecksum("GPRMC,123519,A,1e400,N,01131.000,E,022.4,084.4,230394,003.1,W"), kGga2},
       "1"},
      {"a speed past a double",
       {WithChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,1e400,084.4,230394,003.1,W"), kGga2},
       "2 lat lon track"},
      {"a DOP past a double", {WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,-1e400,2.1"), kGga1, kGga2},
       "3 lat lon altMSL altHAE geoidSep sky: pdop vdop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixModel model;
    std::vector<std::string> reports;
    for (const std::string& sentence : c.sentences) {
      for (const CycleReport& report : model.ReadSentence(sentence)) reports.push_back(Members(report));
    }
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    // Only the first report matters. The closing kGga2 can add one for its own second, as in the
    // cases that contain nothing but GGA.
    EXPECT_EQ(reports.front(), c.first);
  }
}

// Hands every sentence the framer cuts to a fix model, noting after which
// read each report came.
class FixModelSink : public SentenceSink {
 public:
  // Runs inside ProcessInput, so `reads` still holds the number of batches finished before: 0
  // during the first read, 1 during the second.
  void DispatchSentence(std::string_view sentence) override {
    for (const CycleReport& report : model.ReadSentence(sentence)) {
      reports.push_back(std::to_string(reads) + ": " + Summary(report.position));
    }
  }
  void EndOfBatch() override { ++reads; }
  FixModel model;
  int reads = 0;
  std::vector<std::string> reports;
};

TEST(FixModelTest, ACycleSplitOverTwoReadsIsReportedOnceComplete) {
  FixModelSink sink;
  // The framer works through a pointer to the sink, so the sink is declared first and outlives it.
  NmeaFramer framer(&sink, 4096);
  const std::string cycle = kGga1 + "\n" + kRmc1 + "\n" + kGga2 + "\n" + kRmc2 + "\n";
  // The last 30 characters begin after the time field of kRmc2 and hold no "$". Neither part is a
  // whole sentence, and the second cycle can be reported only if the framer joins them across the
  // reads.
  const size_t cut = cycle.size() - 30;  // in the middle of the second RMC
  framer.ProcessInput(cycle.substr(0, cut));
  framer.ProcessInput(cycle.substr(cut));
  EXPECT_EQ(sink.reports, (std::vector<std::string>{"0: " + k3d1, "1: " + k3d2}));
}

// Expected values in the order of a GSV group, PRN first; {} stands for a field the receiver left
// empty.
struct SatelliteCase {
  int prn;
  std::optional<int> elevation, azimuth, snr;
  bool used;
};

void ExpectSatellites(const SkyReport& sky, const std::vector<SatelliteCase>& expected) {
  // Guards the indexing below. ASSERT leaves only this helper, not the calling test, which goes on
  // with its next check.
  ASSERT_EQ(sky.satellites.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("PRN " + std::to_string(expected[i].prn));
    const SatelliteView& s = sky.satellites[i];
    EXPECT_EQ(s.prn, expected[i].prn);
    EXPECT_EQ(s.elevation, expected[i].elevation);
    EXPECT_EQ(s.azimuth, expected[i].azimuth);
    EXPECT_EQ(s.snr, expected[i].snr);
    EXPECT_EQ(s.used, expected[i].used);
  }
}

// Numbers repeat between systems, so the model shifts them: Galileo 11 becomes 311 and BeiDou 23
// becomes 423, while GLONASS 65 and SBAS 35 stay. In GSV the talker tells the system; the GSA
// sentences all come from GN, and their last field (1 to 4) tells it instead. The four GSAs must
// add up, not replace one another.
TEST(FixModelTest, SkyCombinesTheTalkersAsTheReceiverSendsThem) {
  FixModel model;
  const std::vector<std::string> first_second = {
      WithChecksum("GPGSV,3,1,09,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45"),
      WithChecksum("GPGSV,3,2,09,05,10,100,,06,20,200,30,07,30,300,31,08,40,050,32"),
      WithChecksum("GPGSV,3,3,09,35,50,150,40"),  // SBAS 35 (PRN 122) stays 35
      WithChecksum("GLGSV,1,1,02,65,33,111,35,80,44,222,"),
      WithChecksum("GAGSV,1,1,01,11,45,090,38,7"),  // NMEA 4.10 signal id 7
      WithChecksum("GBGSV,1,1,01,23,60,270,42"),
      WithChecksum("GNGSA,A,3,01,02,03,04,,,,,,,,,1.8,1.0,1.5,1"),
      WithChecksum("GNGSA,A,3,65,80,,,,,,,,,,,1.8,1.0,1.5,2"),
      WithChecksum("GNGSA,A,3,11,,,,,,,,,,,,1.8,1.0,1.5,3"),
      WithChecksum("GNGSA,A,3,23,,,,,,,,,,,,1.8,1.0,1.5,4"),
      WithChecksum("GNRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230394,,"),
      WithChecksum("GNRMC,123520,A,4807.038,N,01131.000,E,0.0,0.0,230394,,"),
  };
  std::vector<CycleReport> reports;
  for (const std::string& sentence : first_second) {
    // Not const, so that the reports can be moved out of the returned vector, which lives until
    // the inner loop ends.
    for (CycleReport& report : model.ReadSentence(sentence)) reports.push_back(std::move(report));
  }
  // Both RMCs complete at the last sentence: the first by the change of time, the second as the
  // known last type. The checks below index both reports.
  ASSERT_EQ(reports.size(), 2u);
  ASSERT_TRUE(reports[0].sky);
  EXPECT_FALSE(reports[1].sky) << "nothing new about the sky in the second cycle";
  const SkyReport& sky = *reports[0].sky;
  EXPECT_EQ(sky.pdop, 1.8);
  EXPECT_EQ(sky.hdop, 1.0);
  EXPECT_EQ(sky.vdop, 1.5);
  // 4 GPS, 2 GLONASS, 1 Galileo and 1 BeiDou. PRN 80 counts without a signal strength, while PRN 6
  // has one and does not: use comes from GSA alone.
  EXPECT_EQ(sky.used_count, 8);
  ExpectSatellites(sky, {{1, 40, 83, 46, true},   {2, 17, 308, 41, true}, {3, 7, 344, 39, true},
                         {4, 22, 228, 45, true},  {5, 10, 100, {}, false}, {6, 20, 200, 30, false},
                         {7, 30, 300, 31, false}, {8, 40, 50, 32, false}, {35, 50, 150, 40, false},
                         {65, 33, 111, 35, true}, {80, 44, 222, {}, true}, {311, 45, 90, 38, true},
                         {423, 60, 270, 42, true}});
}

// A table is replaced only when its series arrives complete and in order. The first series, 4 + 1
// satellites, becomes the view that all later checks rest on.
TEST(FixModelTest, ALostGsvMessageKeepsTheLastCompleteView) {
  FixModel model;
  const auto feed = [&](const std::string& sentence) { return model.ReadSentence(sentence); };
  feed(WithChecksum("GPGSV,2,1,05,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45"));
  feed(WithChecksum("GPGSV,2,2,05,09,10,100,20"));
  feed(kGsa3);
  feed(kRmc1);
  feed(kRmc2);  // reports the first cycle with its sky
  ASSERT_TRUE(model.latest_sky());
  EXPECT_EQ(model.latest_sky()->satellites.size(), 5u);
  // A series whose second message is lost, then one that starts in its middle.
  feed(WithChecksum("GPGSV,3,1,09,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45"));
  // Message 3 comes while 2 is expected, so the series begun above is given up. Message 2 then
  // finds no series started and is ignored too; PRNs 35 and 5 to 8 must not show up.
  feed(WithChecksum("GPGSV,3,3,09,35,50,150,40"));
  feed(WithChecksum("GPGSV,3,2,09,05,10,100,,06,20,200,30,07,30,300,31,08,40,050,32"));
  feed(WithChecksum("GPGSA,A,3,01,02,,,,,,,,,,,2.0,1.1,1.6"));
  // RMC is already known as the last type and the second before has been reported, so this gives
  // exactly one report. The old five satellites come back with the new GSA's use flags: 4 and 9,
  // in use before, no longer are.
  const std::vector<CycleReport> reports =
      feed(WithChecksum("GPRMC,123521,A,4807.038,N,01131.000,E,0.0,0.0,230394,,"));
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].sky) << "the new GSA is news";
  ExpectSatellites(*reports[0].sky, {{1, 40, 83, 46, true}, {2, 17, 308, 41, true},
                                     {3, 7, 344, 39, false}, {4, 22, 228, 45, false},
                                     {9, 10, 100, 20, false}});
  EXPECT_EQ(reports[0].sky->used_count, 2);
  EXPECT_EQ(reports[0].sky->hdop, 1.1);
}

// The count covers satellites that are both listed by GSV and named by GSA. PRN 7 is named but not
// listed, so that case gives 1, and the 08 in kGga1 adds nothing.
TEST(FixModelTest, SatellitesInUseAreCountedFromTheList) {
  const struct {
    const char* name;
    std::vector<std::string> sentences;
    int used;
  } cases[] = {
      // GGA's count is no satellite a client could draw.
      {"GGA's count alone", {kGga1, WithChecksum("GPGSV,1,1,01,01,40,083,46")}, 0},
      {"GSA names one listed and one unlisted satellite",
       {WithChecksum("GPGSV,1,1,02,01,40,083,46,02,17,308,"),
        WithChecksum("GPGSA,A,3,01,07,,,,,,,,,,,2.5,1.3,2.1"), kGga1}, 1},
      {"an SBAS satellite in use counts", {WithChecksum("GPGSV,1,1,02,36,30,150,40,02,17,308,"),
        WithChecksum("GPGSA,A,3,36,02,,,,,,,,,,,2.5,1.3,2.1"), kGga1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixModel model;
    // Each list has just one timed sentence, kGga1, so no cycle can complete here and no report is
    // lost by dropping the results.
    for (const std::string& sentence : c.sentences) (void)model.ReadSentence(sentence);
    // The cycle of the first GGA ends with the second.
    const std::vector<CycleReport> reports = model.ReadSentence(kGga2);
    ASSERT_FALSE(reports.empty());
    ASSERT_TRUE(reports.front().sky);
    EXPECT_EQ(reports.front().sky->used_count, c.used);
  }
}

TEST(FixModelTest, ASkyIsReportedOnlyWhenItChanged) {
  const std::string gsv = WithChecksum("GPGSV,1,1,02,01,40,083,46,02,17,308,");
  // Differs from `gsv` in a single value, the 45 instead of 46 for PRN 1, which is enough to make
  // the sky new.
  const std::string weaker = WithChecksum("GPGSV,1,1,02,01,40,083,45,02,17,308,");
  const std::string gsa = WithChecksum("GPGSA,A,3,01,,,,,,,,,,,,2.5,1.3,2.1");
  // The GGA comes last in each row, so the GSV and GSA before it are already read when that GGA
  // completes a cycle. The second row yields two reports and the later rows one each, five in all.
  const std::string seconds[][3] = {
      {gsv, gsa, kGga1},
      {gsv, gsa, kGga2},  // the same view again
      {weaker, gsa, WithChecksum("GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
      {weaker, gsa, WithChecksum("GPGGA,123522,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
      {weaker, WithChecksum("GPGSA,A,3,01,02,,,,,,,,,,,2.5,1.3,2.1"),
       WithChecksum("GPGGA,123523,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")},
  };
  FixModel model;
  std::vector<bool> skies;
  for (const auto& second : seconds) {
    for (const std::string& sentence : second) {
      for (const CycleReport& report : model.ReadSentence(sentence)) skies.push_back(report.sky.has_value());
    }
  }
  // Each GGA ends the second before, and once GGA is known to end a
  // second, its own: the view, the same again, a weaker signal, the same,
  // one more satellite in use.
  EXPECT_EQ(skies, (std::vector<bool>{true, false, true, false, true}));
  ASSERT_TRUE(model.latest_sky());
  EXPECT_EQ(model.latest_sky()->satellites[0].snr, 45);
}

// The status, climb and error estimates of each report, "-" for one absent.
std::string Estimates(const PositionReport& p) {
  // Keeps an absent value apart from a zero one: a climb of 0.000 means two equal altitudes, "-"
  // that there was nothing to compare with.
  const auto number = [](const std::optional<double>& value) {
    if (!value) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *value);
    return std::string(text);
  };
  return "status=" + (p.status ? std::to_string(*p.status) : std::string("-")) +
         " climb=" + number(p.climb) + " eph=" + number(p.eph) + " epv=" + number(p.epv) +
         " ept=" + number(p.ept);
}

// The 2D case sends GSA once yet expects 1.3 x 19 = 24.700 twice, since a GSA also counts for the
// cycle after its own. Climb is the altitude change over the time between fixes: (546.4 - 545.4) /
// 0.5 = 2.000, then (545.9 - 546.4) / 1 = -0.500. The second without a fix drops the remembered
// altitude, so 540.0 has no climb and 541.0 starts again with 1.000.
TEST(FixModelTest, StatusClimbAndErrorEstimatesAsTheDaemonGivesThem) {
  // The time is passed as text so that a case can give fractions of a second, which the climb is
  // divided by.
  const auto gga = [](const char* time, int quality, const char* altitude) {
    return WithChecksum(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E," +
                        std::to_string(quality) + ",08,0.9," + altitude + ",M,46.9,M,,");
  };
  // The mode letter is the last field. D marks a differential fix even when no GGA says so.
  const auto rmc = [](const char* time, const char* mode) {
    return WithChecksum(std::string("GPRMC,") + time +
                        ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W," + mode);
  };
  const struct {
    const char* name;
    std::vector<std::string> sentences;
    std::vector<std::string> estimates;
  } cases[] = {
      // HDOP 0.9 (GGA's, not GSA's 1.3) x 19 m, VDOP 2.1 x 23 m.
      {"a plain 3D fix", {gga("123519", 1, "545.4"), kGsa3, rmc("123519", "A"), kGga2},
       {"status=- climb=- eph=17.100 epv=48.300 ept=0.005"}},
      {"GGA quality 2: differential, a quarter of the error",
       {gga("123519", 2, "545.4"), kGsa3, rmc("123519", "D"), kGga2},
       {"status=2 climb=- eph=4.275 epv=12.075 ept=0.005"}},
      {"RMC mode D alone: differential 2D, no DOP to scale",
       {rmc("123519", "D"), rmc("123520", "D")},
       {"status=2 climb=- eph=- epv=- ept=0.005", "status=2 climb=- eph=- epv=- ept=0.005"}},
      {"without a date no time, so no ept; without GSA no epv",
       {gga("123519", 1, "545.4"), gga("123520", 1, "545.4")},
       {"status=- climb=- eph=17.100 epv=- ept=-", "status=- climb=0.000 eph=17.100 epv=- ept=-"}},
      {"GSA's HDOP without GGA; 2D has no epv",
       {WithChecksum("GPGSA,A,2,04,05,09,,,,,,,,,,2.5,1.3,2.1"), rmc("123519", "A"), rmc("123520", "A")},
       {"status=- climb=- eph=24.700 epv=- ept=0.005", "status=- climb=- eph=24.700 epv=- ept=0.005"}},
      {"no fix: nothing estimated",
       {gga("123519", 0, "545.4"), rmc("123519", "A"), kGga2}, {"status=- climb=- eph=- epv=- ept=0.005"}},
      {"climb from one 3D fix to the next, half a second and a second apart, none across no fix",
       {gga("123519.0", 1, "545.4"), gga("123519.5", 1, "546.4"), gga("123520.5", 1, "545.9"),
        WithChecksum("GPGGA,123521.5,,,,,0,00,,,M,,M,,"), gga("123522.5", 1, "540.0"),
        gga("123523.5", 1, "541.0")},
       {"status=- climb=- eph=17.100 epv=- ept=-", "status=- climb=2.000 eph=17.100 epv=- ept=-",
        "status=- climb=-0.500 eph=17.100 epv=- ept=-", "status=- climb=- eph=- epv=- ept=-",
        "status=- climb=- eph=17.100 epv=- ept=-", "status=- climb=1.000 eph=17.100 epv=- ept=-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixModel model;
    std::vector<std::string> estimates;
    for (const std::string& sentence : c.sentences) {
      for (const CycleReport& report : model.ReadSentence(sentence)) {
        estimates.push_back(Estimates(report.position));
      }
    }
    EXPECT_EQ(estimates, c.estimates);
  }
}

// The GST stands between GGA and RMC and its last field is empty. It has a time but must not
// disturb the cycle: GGA and RMC still form one report.
TEST(FixModelTest, AGstIsReportedWithItsCycle) {
  FixModel model;
  (void)model.ReadSentence(kGga1);
  (void)model.ReadSentence(WithChecksum("GPGST,123519,2.44,1.66,1.12,68.9,1.6,1.2,"));
  (void)model.ReadSentence(kRmc1);
  const std::vector<CycleReport> reports = model.ReadSentence(kGga2);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].noise);
  const NoiseReport& noise = *reports[0].noise;
  // The date arrives with kRmc1, after the GST, so the time can only be completed when the cycle
  // closes, not when the GST is read.
  EXPECT_EQ(noise.time, "1994-03-23T12:35:19.000Z");
  EXPECT_EQ(noise.rms, 2.44);
  EXPECT_EQ(noise.major, 1.66);
  EXPECT_EQ(noise.minor, 1.12);
  EXPECT_EQ(noise.orient, 68.9);
  EXPECT_EQ(noise.lat, 1.6);
  EXPECT_EQ(noise.lon, 1.2);
  EXPECT_FALSE(noise.alt) << "an empty field is unknown";
  // Compared exactly, without a tolerance: the estimate must be the same product of GGA's HDOP and
  // 19, untouched by the GST's own figures.
  EXPECT_EQ(reports[0].position.eph, 0.9 * 19) << "a GST changes no estimate";
  // kRmc2 ends its second at once, as kRmc1 was the last sentence of the one before.
  const std::vector<CycleReport> next = model.ReadSentence(kRmc2);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_FALSE(next[0].noise) << "a cycle without GST has none";
}

struct CaptureCase {
  const char* file;
  size_t reports;       // one per second of the capture
  std::string last;     // the last report, worked out by hand from its sentences
};

TEST(FixModelTest, CapturesOfRealReceivers) {
  const CaptureCase cases[] = {
      // Seconds 102127 to 102131; the last ends with its RMC: 5129.0620 N,
      // 00632.2904 E, 0.22 knots, 30.68 degrees; GSA says 2D.
      {"mtk-3329.log", 5, "2 2011-02-21T10:21:31.000Z 51.484367 6.538173 v=0.113 t=30.7"},
      // Seconds 021612.949 to 021625.949; the last is still open when the
      // capture ends (its RMC never came), so 021624.949 is the last
      // reported: 5029.3810 N 10441.0386 W, 570.7 m, 0.200234 knots.
      {"gps-360.log", 13, "3 2006-07-28T02:16:24.949Z 50.489683 -104.683977 msl=570.7 hae=550.4 v=0.103 t=356.8"},
      // Every 2 s from 142214 to 142224, each ended by GLL: the first has
      // GLL alone (no date), the last 3348.451 N 11821.143 W, 38.0 m.
      {"garmin38.log", 6, "3 2002-10-08T14:22:24.000Z 33.807517 -118.352383 msl=38.0 hae=5.6 v=0.000 t=353.6"},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> sentences;
    for (const std::string& line : testing::ReceiverLines(c.file)) sentences.push_back(line + "\r");
    const std::vector<std::string> reports = Replay(sentences);
    // Guards back() below, as no case expects zero reports.
    ASSERT_EQ(reports.size(), c.reports);
    // Cuts off the "<index>: " prefix at its first space, so the expected text does not depend on
    // how many sentences the capture holds.
    EXPECT_EQ(reports.back().substr(reports.back().find(' ') + 1), c.last);
  }
}

// Longitude comes first both in the text and in SimulatedFix, while Summary prints latitude first.
// The text uses decimal commas, and its 36 comes out as 10.000 m/s, that is 36 / 3.6.
TEST(FixModelTest, SimulatedPositionIsA2DFixAtTheGivenTime) {
  const std::optional<SimulatedFix> fix = ParseSimulatedPosition("E9,99363 N53,55034 36 8");
  ASSERT_TRUE(fix);
  // The last three digits of the time are milliseconds and must survive as .123.
  EXPECT_EQ(Summary(SimulatedPosition(*fix, 1766048400123)),
            "2 2025-12-18T09:00:00.123Z 53.550340 9.993630 v=10.000");
  // Negative values stand for west and south. Time 0 is a valid moment, the start of 1970, and a
  // speed of 0 is reported, not treated as unknown.
  EXPECT_EQ(Summary(SimulatedPosition(SimulatedFix{-1.5, -2.25, 0, 4}, 0)),
            "2 1970-01-01T00:00:00.000Z -2.250000 -1.500000 v=0.000");
}

}  // namespace
}  // namespace relay
