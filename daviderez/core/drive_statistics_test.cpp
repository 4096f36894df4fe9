// The figures of a report, gathered from real track runs over logs held in
// memory: what is counted where, distances along a meridian, holes, and
// logs that leave nothing to count.

#include "daviderez/core/drive_statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "daviderez/core/coverage_layout.h"
#include "daviderez/core/testing/memory_log.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {
namespace {

// A record on the meridian 10 E at `thousandths` of a degree north of
// 53 N (111.18 m apart); `rest` is fields 5 on.
std::string At(int thousandths, const std::string& rest = "x x 26202 75 3") {
  char lat[32];
  std::snprintf(lat, sizeof lat, "53,%03d", thousandths);
  return "T1 08:00:" + std::to_string(thousandths % 60) + " 3D E10,000000 N" + lat + " " + rest + "\r\n";
}

constexpr double kStep = kMetresPerDegree / 1000;

struct RunSetup {
  TrackRunSettings run;
  TrackRecordSettings record;
  DriveStatisticsSettings classes;
};

DriveFigures FiguresOf(const std::string& log, RunSetup setup = {},
                       TrackRunResult::Outcome outcome = TrackRunResult::Outcome::kConverted) {
  setup.classes.data_source = setup.record.data_source;
  DriveStatistics statistics(setup.classes);
  TrackRunHooks hooks;
  hooks.open_log = [&] { return std::make_unique<testing::MemoryLog>(log); };
  hooks.on_record = [&](const TrackRecordOutcome& outcome) { statistics.Add(outcome); };
  FixedTrackSettings settings(setup.record);
  TrackSymbolCounter counter;
  TrackRunResult result = RunTrackConversion(setup.run, settings, hooks, counter);
  EXPECT_EQ(result.outcome, outcome) << result.status.message();
  return statistics.Finish();
}

TEST(DriveStatisticsTest, DistanceAlongAMeridianAndItsShareByClass) {
  // RxLev 75 (class 2), 75, 60 (class 5), 60: three steps; the middle one
  // counts half to class 2, half to class 5.
  const DriveFigures f = FiguresOf(At(0) + At(1, "x x 26202 75 3") + At(2, "x x 26202 60 0") +
                                   At(3, "x x 26202 60 0"));
  EXPECT_EQ(f.records_read, 4);
  EXPECT_EQ(f.records_drawn, 4);
  EXPECT_NEAR(f.metres, 3 * kStep, 1e-6);
  EXPECT_NEAR(f.class_metres[1], 1.5 * kStep, 1e-6);
  EXPECT_NEAR(f.class_metres[4], 1.5 * kStep, 1e-6);
  EXPECT_EQ(f.class_records[1], 2);
  EXPECT_EQ(f.class_records[4], 2);
  EXPECT_FALSE(f.extent.empty);
  EXPECT_DOUBLE_EQ(f.extent.west, 10.0);
  EXPECT_DOUBLE_EQ(f.extent.east, 10.0);
  EXPECT_DOUBLE_EQ(f.extent.south, 53.0);
  EXPECT_DOUBLE_EQ(f.extent.north, 53.003);
  EXPECT_EQ(f.level_records.at(75), 2);
  EXPECT_EQ(f.level_records.at(60), 2);
  EXPECT_EQ(f.quality_records[3], 2);
  EXPECT_EQ(f.quality_records[0], 2);
  // RxLev 60 is class 5 of the level classes, RxLev 75 class 2.
  EXPECT_EQ(f.level_quality[1][3], 2);
  EXPECT_EQ(f.level_quality[4][0], 2);
}

TEST(DriveStatisticsTest, EveryLineCountsOnceUnderWhatBecameOfIt) {
  // A header, a record, one too close for the position filter, one with
  // texts that are no degrees, one without coordinates, one of a class
  // without colour. The position filter reads a line without coordinates
  // as 0, 0 (as the header, and the texts that are no degrees), so it would
  // drop the line without a fix as too close: that line still counts as
  // one without coordinates.
  const std::string log = "T1 2026-03-04 08:00:00 start - - - 26202 RxLev RxQual\r\n" + At(0) + At(0) +
                          "T1 08:00:10 3D Eabc Nxyz x x 26202 75 3\r\n" +
                          "T1 08:00:09 nofix - - 0 0 26202 64 0\r\n" + At(5, "x x 26202 45 0");
  RunSetup setup;
  setup.record.position_filter = true;
  setup.run.distance_threshold_m = 18;
  setup.record.class_colours = {5, 6, 3, 9, 2, 4, 0};  // class 7 (RxLev 45) not drawn
  const DriveFigures f = FiguresOf(log, setup);
  EXPECT_EQ(f.lines_read, 6);
  EXPECT_EQ(f.other_lines, 1);  // the header is no record
  EXPECT_EQ(f.records_read, 5);
  EXPECT_EQ(f.records_drawn, 2);
  EXPECT_EQ(f.dropped_by_position, 1);
  EXPECT_EQ(f.dropped_no_coordinates, 1);  // the line without a fix
  EXPECT_EQ(f.not_drawn_no_colour, 1);
  EXPECT_EQ(f.drawn_without_position, 1);
  EXPECT_EQ(f.records_read, f.records_drawn + f.dropped_by_position + f.dropped_no_coordinates +
                                f.not_drawn_no_colour);
  EXPECT_EQ(f.metres, 0);  // one drawn record has a position
  ASSERT_EQ(f.networks.size(), 1u);
  EXPECT_EQ(f.networks[0].code, "26202");
  EXPECT_EQ(f.networks[0].read, 5);
  EXPECT_EQ(f.networks[0].drawn, 2);
}

TEST(DriveStatisticsTest, LinesThatAreNoRecordCountApartAndNeverAsANetwork) {
  const std::string record = "T1 08:15:00 3D E10,0 N53,0 x x 26202 75 3\r\n";
  struct Case {
    const char* name;
    std::string line;  // between two records
    int64_t other_lines;
    std::string date;
  };
  const Case cases[] = {
      {"a header", "T1 2026-03-04 08:14:55 start - - - 26202 RxLev RxQual\r\n", 1, "2026-03-04"},
      {"a comment", "; GPS restarted, decimal comma from here\r\n", 1, ""},
      {"a hash comment", "# pause\r\n", 1, ""},
      {"an empty line", "\r\n", 1, ""},
      {"a line of blanks", "   \r\n", 1, ""},
      {"a record without a fix", "T1 08:15:02 nofix - - 0 0 26202 64 0\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DriveFigures f = FiguresOf(record + c.line + record);
    EXPECT_EQ(f.lines_read, 3);
    EXPECT_EQ(f.other_lines, c.other_lines);
    EXPECT_EQ(f.records_read, 3 - c.other_lines);
    EXPECT_EQ(f.records_drawn, 2);
    EXPECT_EQ(f.drive_date, c.date);
    ASSERT_EQ(f.networks.size(), 1u);  // never "(none)"
    EXPECT_EQ(f.networks[0].read, 3 - c.other_lines);
  }
}

TEST(DriveStatisticsTest, TheDriveLastsFromTheFirstToTheLastDrawnRecord) {
  auto line = [](const std::string& time, const std::string& value = "75") {
    return "T1 " + time + " 3D E10,0 N53,0 x x 26202 " + value + " 3\r\n";
  };
  struct Case {
    const char* name;
    std::string log;
    std::string first, last;
    int64_t duration_s;
  };
  const Case cases[] = {
      {"minutes apart", line("08:15:00") + line("08:20:00") + line("08:43:12"), "08:15:00",
       "08:43:12", 28 * 60 + 12},
      {"fractions of a second dropped", line("08:15:00.250") + line("08:15:10.750"), "08:15:00",
       "08:15:10", 10},
      {"over midnight", line("23:59:50") + line("00:00:20"), "23:59:50", "00:00:20", 30},
      {"a record without a time between", line("08:15:00") + line("x") + line("08:16:00"),
       "08:15:00", "08:16:00", 60},
      {"no time at all", line("08:15") + line("x"), "", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DriveFigures f = FiguresOf(c.log);
    EXPECT_EQ(f.first_time, c.first);
    EXPECT_EQ(f.last_time, c.last);
    EXPECT_EQ(f.duration_s, c.duration_s);
  }
}

TEST(DriveStatisticsTest, TwoNetworksAndTheNetworkFilter) {
  // 26203 is another network: with the filter it is drawn in class 1, a
  // part of the hole, and in no histogram.
  const std::string log = At(0) + At(1, "x x 26203 55 0") + At(2, "x x 26203 50 0") +
                          At(3, "x x 26203 52 1") + At(4, "x x 26202 90 6") + At(5) +
                          At(6, "x x 26203 60 0");
  RunSetup setup;
  setup.classes.hole_metres = 300;
  const DriveFigures off = FiguresOf(log, setup);
  EXPECT_EQ(off.drawn_other_network, 0);
  EXPECT_EQ(off.class_records[0], 1);
  EXPECT_TRUE(off.holes.empty());
  EXPECT_EQ(off.level_records.size(), 6u);

  setup.record.network_filter = true;
  const DriveFigures on = FiguresOf(log, setup);
  ASSERT_EQ(on.networks.size(), 2u);
  EXPECT_EQ(on.networks[0].code, "26203");  // most lines first
  EXPECT_EQ(on.networks[0].read, 4);
  EXPECT_EQ(on.networks[1].code, "26202");
  EXPECT_EQ(on.networks[1].read, 3);
  EXPECT_EQ(on.drawn_other_network, 4);
  EXPECT_EQ(on.class_records[0], 5);
  EXPECT_EQ(on.level_records.size(), 2u);  // 75 and 90
  EXPECT_EQ(on.level_records.at(75), 2);
  EXPECT_EQ(on.quality_records[6], 1);
  int64_t table = 0;
  for (const auto& row : on.level_quality)
    for (int64_t cell : row) table += cell;
  EXPECT_EQ(table, 3);
  ASSERT_EQ(on.holes.size(), 1u);
  EXPECT_EQ(on.holes[0].first_line, 2);
  EXPECT_EQ(on.holes[0].last_line, 5);
  EXPECT_NEAR(on.holes[0].metres, 3 * kStep, 1e-6);
  EXPECT_EQ(on.holes[0].worst_value, 90);  // the own network's value alone
}

TEST(DriveStatisticsTest, RxQualEightHasNoValue) {
  // As the data source, RxQual 8 (and no number) is class 1 like 7: the
  // records draw and make a hole, but have no value to show.
  const std::string log = At(0, "x x 26202 70 2") + At(1, "x x 26202 70 8") + At(2, "x x 26202 70 -") +
                          At(3, "x x 26202 70 7") + At(4, "x x 26202 70 1");
  RunSetup setup;
  setup.record.data_source = DataSource::kRxQual;
  setup.record.borders = {6, 5, 4, 3, 2, 1};
  const DriveFigures f = FiguresOf(log, setup);
  EXPECT_EQ(f.records_drawn, 5);
  EXPECT_EQ(f.class_records[0], 3);
  EXPECT_EQ(f.quality_missing, 2);
  EXPECT_EQ(f.quality_records[7], 1);
  EXPECT_EQ(f.level_quality[ColourClassOf(70, setup.classes.level_borders) - 1][kQualityColumns - 1], 2);
  ASSERT_EQ(f.holes.size(), 1u);
  EXPECT_EQ(f.holes[0].records, 3);
  EXPECT_EQ(f.holes[0].worst_value, 7);
}

TEST(DriveStatisticsTest, LogsThatDrawNothing) {
  struct Case {
    const char* name;
    std::string log;
    ClassColours colours;
    std::string only_network = {};  // the network filter's code; empty: filter off
    // A log without a record with a position fails, its lines still read.
    TrackRunResult::Outcome outcome = TrackRunResult::Outcome::kConverted;
  } cases[] = {
      {"an empty log", "", {5, 6, 3, 9, 2, 4, 1}, {}, TrackRunResult::Outcome::kFailed},
      {"no line has coordinates", "a b c\r\nT1 08:00 nofix - - 0 0 26202 64 0\r\n",
       {5, 6, 3, 9, 2, 4, 1}, {}, TrackRunResult::Outcome::kFailed},
      {"every class without colour", At(0) + At(1), {0, 0, 0, 0, 0, 0, 0}},
      {"the network filter puts every record into class 1, which has no colour", At(0) + At(1),
       {0, 6, 3, 9, 2, 4, 1}, "26203"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.record.class_colours = c.colours;
    setup.record.network_filter = !c.only_network.empty();
    setup.record.network_code = c.only_network;
    const DriveFigures f = FiguresOf(c.log, setup, c.outcome);
    EXPECT_EQ(f.records_drawn, 0);
    EXPECT_EQ(f.records_read, f.dropped_no_coordinates + f.not_drawn_no_colour);
    EXPECT_EQ(f.metres, 0);
    EXPECT_TRUE(f.extent.empty);
    EXPECT_TRUE(f.holes.empty());
    EXPECT_TRUE(f.level_records.empty());
  }
}

TEST(DriveStatisticsTest, ManyNetworkCodesAreSummedBeyondTheListed) {
  std::string log;
  const int codes = static_cast<int>(DriveFigures::kListedNetworks) + 7;
  for (int i = 0; i < codes; ++i) log += At(i % 900, "x x " + std::to_string(30000 + i) + " 75 3");
  const DriveFigures f = FiguresOf(log);
  EXPECT_EQ(f.networks.size(), DriveFigures::kListedNetworks);
  EXPECT_EQ(f.unlisted_networks.read, 7);
  EXPECT_EQ(f.unlisted_networks.drawn, 7);
}

}  // namespace
}  // namespace daviderez
