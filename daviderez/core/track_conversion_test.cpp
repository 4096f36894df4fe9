/*
 * Checks the track conversion end to end: small logs are built as text, converted in a temporary
 * working folder, and the resulting overlay files read back and compared. Most tests go through
 * the fixture, which writes the log, runs MakeTrackOverlay with recording hooks and carries the
 * hysteresis counter from one run to the next. Two tests drive TrackConversion directly, to see
 * the first line, the filter verdicts and the measured values that the overlay files do not show.
 * The expected numbers rest on the default borders and class colours declared with
 * TrackRecordSettings, unless a test sets its own.
 */
#include "daviderez/core/track_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/core/testing/comma_locale.h"
#include "common/core/testing/temp_folder.h"
#include "daviderez/core/testing/memory_log.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::ScopedWorkingFolder;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// A log line at the given coordinate texts; `rest` goes after the
// coordinates (fields 5 on).
std::string LogLine(const std::string& lon, const std::string& lat,
                    const std::string& rest = "x x 26202 75 3") {
  // Split at spaces, the line has the coordinates as fields 3 and 4, so the default `rest` puts
  // the network 26202 in field 7 and RxLev 75 in field 8. Text after the tenth field is the note,
  // which is how callers ask for a label.
  return "T1 12:00:00 x E" + lon + " N" + lat + " " + rest + "\r\n";
}

// `count` lines at distinct positions, RxLev 75; every line carries the
// note "n 1" when `notes` is set.
std::string Dots(int count, bool notes = false) {
  // Longitudes run 10,100000, 10,100001 and so on. One step is about 0.07 m at this latitude, far
  // below the default threshold of 18 m, so with the position filter on only the first of a few
  // such dots would survive. Callers leave that filter off.
  std::string log;
  for (int i = 0; i < count; ++i)
    log += LogLine("10," + std::to_string(100000 + i), "53,5", notes ? "x x 26202 75 3 n 1" : "x x 26202 75 3");
  return log;
}

// The values of `key` in file order.
std::vector<std::string> Values(const std::string& text, const std::string& key) {
  std::vector<std::string> values;
  // The leading line break ties the key to the start of a line, so a key that merely ends in the
  // same letters does not match. A key on the very first line of the text would be missed, but an
  // overlay starts with a section header.
  std::string needle = "\r\n" + key + "=";
  // The search resumes one character after the last match, not after the value: the line break
  // that ends one value is also the start of the next needle.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    size_t begin = at + needle.size();
    values.push_back(text.substr(begin, text.find('\r', begin) - begin));
  }
  return values;
}


// Gives a test a folder of its own as working folder, so that the relative names used for the log
// and the overlays meet there. googletest builds a new fixture for each test, so files and counter
// do not leak between tests, only between the cases looped over inside one.
class TrackConversionTest : public ::testing::Test {
 protected:
  void WriteLog(const std::string& text) { WriteBytes("trace_covsm.log", text); }
  // On failure the null result makes OpenMeasurementLog answer NotFound, so the caller's own check
  // fails as well instead of the test crashing.
  std::unique_ptr<LogByteSource> LogFile() {
    common::StatusOr<std::unique_ptr<LogByteSource>> source = OpenLogFile("trace_covsm.log");
    EXPECT_TRUE(source.ok());
    return source.ok() ? std::move(*source) : nullptr;
  }

  // Keeps the progress reports of the latest run only, already as status text. With an empty
  // `open_log` the run opens the file at its log path itself; a test passes an opener to feed
  // bytes from memory.
  TrackRunResult Run(const TrackRunSettings& run, TrackSettingsSource& settings,
                     const LogOpener& open_log = {}) {
    progress_calls_.clear();
    TrackRunHooks hooks;
    hooks.progress = [&](const TrackProgress& p) {
      progress_calls_.push_back(TrackStatusText(p.total, p.file_number));
    };
    hooks.open_log = open_log;
    return RunCounting(run, settings, hooks);
  }
  // A run that goes on from the change counter the last one left.
  TrackRunResult RunCounting(TrackRunSettings run, TrackSettingsSource& settings,
                             const TrackRunHooks& hooks) {
    // Overwrites whatever counter the caller set; `run` is a copy, so the caller's settings stay
    // as they were. Tests that need a fresh count reset changes_ instead.
    run.hysteresis_changes = changes_;
    TrackRunResult result = MakeTrackOverlay(run, settings, hooks);
    changes_ = result.hysteresis_changes;
    return result;
  }
  TrackRunResult Run(const TrackRunSettings& run, TrackRecordSettings record = {}) {
    // A local source is enough, because the conversion runs on this thread and is over before the
    // function returns.
    FixedTrackSettings settings(std::move(record));
    return Run(run, settings);
  }

  // The .ovl files of the folder, by name.
  std::vector<std::string> OverlayFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      if (entry.path().extension() == ".ovl") names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before tests compare them with
    // a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Passes and measured values of every line of `log`.
  void Filter(const std::string& log, const TrackRunSettings& run, const TrackRecordSettings& record,
              std::vector<bool>& passes, std::vector<int32_t>& values) {
    // Follows the order the conversion needs: open, then read, filter and only then look at the
    // value, since the network filter may change it to 127. A failed ASSERT leaves just this
    // helper; the test goes on and then fails on the vectors cut short.
    WriteLog(log);
    FixedTrackSettings settings(record);
    TrackConversion conversion(run, settings, changes_);
    ASSERT_TRUE(conversion.OpenMeasurementLog(LogFile()).ok());
    for (;;) {
      const common::StatusOr<bool> read = conversion.ReadMeasurementRecord();
      ASSERT_TRUE(read.ok()) << read.status().message();
      if (!*read) break;
      passes.push_back(conversion.PassesRecordFilters());
      values.push_back(conversion.record().measured_value);
    }
  }

  TempFolder folder_;
  // Its initialiser uses folder_, so it has to stay declared after it. Members are destroyed in
  // reverse order, so this one also goes first.
  ScopedWorkingFolder working_folder_{folder_.path()};
  // The hysteresis change counter between runs, starting at 0 for each test. TrackConversion takes
  // it by reference, MakeTrackOverlay by value in the settings and back in the result.
  int changes_ = 0;
  std::vector<std::string> progress_calls_;
};

// The first line need not be a measurement. Field 7 of the header case is MCCMNC, cut to five
// characters as MCCMN; a line with fewer fields leaves the network empty, and leading spaces do
// not count as a field. An empty log opens without error and gives two empty names.
TEST_F(TrackConversionTest, FirstLineGivesNameStemAndReferenceNetwork) {
  struct Case {
    const char* name;
    std::string log;
    std::string stem;
    std::string network;
  } cases[] = {
      {"measurement line", LogLine("10,1", "53,5"), "T1", "26202"},
      {"header line", "Name Time Fix Lon Lat A B MCCMNC RxLev RxQual\r\n" + LogLine("10,1", "53,5"),
       "Name", "MCCMN"},
      {"short line", "  only\n", "only", ""},
      {"empty log", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog(c.log);
    FixedTrackSettings settings({});
    TrackConversion conversion({}, settings, changes_);
    ASSERT_TRUE(conversion.OpenMeasurementLog(LogFile()).ok());
    EXPECT_EQ(conversion.name_stem(), c.stem);
    EXPECT_EQ(conversion.reference_network(), c.network);
    // The first line is read again as the first record.
    const common::StatusOr<bool> read = conversion.ReadMeasurementRecord();
    ASSERT_TRUE(read.ok()) << read.status().message();
    // An empty log is at its end on the first read. In the other cases this read returns the line
    // that opening had already looked at, which shows that opening went back to the start.
    EXPECT_EQ(*read, !c.log.empty());
    if (!c.log.empty()) {
      EXPECT_EQ(conversion.record().fields[0], c.stem);
    }
  }
}

// Each case lists the verdict and the measured value per line. Values are checked for dropped
// lines too, because the network filter changes a value whether or not the position filter has
// already refused the record.
TEST_F(TrackConversionTest, RecordFilters) {
  TrackRecordSettings position;
  position.position_filter = true;
  TrackRecordSettings network;
  network.network_filter = true;
  TrackRecordSettings chosen_network = network;
  chosen_network.network_code = "26203";
  TrackRecordSettings both = network;
  both.position_filter = true;
  const std::string other_net = "x x 26203 75 3";

  // In the 11 m case the latitudes are 53.5, 53.5001 and 53.5002. The second lies 11 m from the
  // reference and is dropped without replacing it, so the third is measured from 53.5, gets 22 m
  // and passes. Had the dropped record moved the reference, the third would be 11 m away and
  // dropped too. At threshold 0 a distance of 0 is still dropped, so a record has to lie farther
  // away than the threshold.
  struct Case {
    const char* name;
    TrackRecordSettings settings;
    int threshold;
    std::string log;
    std::vector<bool> passes;
    std::vector<int32_t> values;
  } cases[] = {
      {"filters off: only the coordinate check", {}, 18,
       LogLine("10", "53,5") + "header line\r\n" + LogLine("10", "53,5") + "T a b 10,0 N53\r\n",
       {true, false, true, false}, {75, 0, 75, 0}},
      {"position: 11 m dropped, 22 m passes, then 0 m dropped", position, 18,
       LogLine("10", "53,5") + LogLine("10", "53,5001") + LogLine("10", "53,5002") +
           LogLine("10", "53.5002"),
       {true, false, true, false}, {75, 75, 75, 75}},
      {"position: threshold 0 drops only the same place", position, 0,
       LogLine("10", "53,5") + LogLine("10", "53,5") + LogLine("10", "53,50001"),
       {true, false, true}, {75, 75, 75}},
      {"position: a line without coordinates becomes the reference at 0, 0", position, 18,
       LogLine("10", "53,5") + "blank\r\n" + LogLine("10", "53,5"), {true, false, true},
       {75, 0, 75}},
      {"position: a text that is no number counts as 0, 0", position, 18,
       LogLine("10", "53,5") + LogLine("1,0,0", "53,5") + LogLine("0", "0") + LogLine("10", "53,5"),
       {true, true, false, true}, {75, 75, 75, 75}},
      {"network: other networks get 127 and are kept", network, 18,
       LogLine("10", "53,5") + LogLine("10", "53,6", other_net) + LogLine("10", "53,7"),
       {true, true, true}, {75, 127, 75}},
      {"network: a chosen code is the reference", chosen_network, 18,
       LogLine("10", "53,5") + LogLine("10", "53,6", other_net), {true, true}, {127, 75}},
      {"network: a first network longer than five matches nothing", network, 18,
       LogLine("10", "53,5", "x x 262021 75 3") + LogLine("10", "53,6", "x x 262021 60 3"),
       {true, true}, {127, 127}},
      {"network: case-sensitive, whole field", network, 18,
       LogLine("10", "53,5", "x x 2620a 75 3") + LogLine("10", "53,6", "x x 2620A 75 3"),
       {true, true}, {75, 127}},
      {"both: a dropped record still gets 127", both, 18,
       LogLine("10", "53,5") + LogLine("10", "53,5", other_net), {true, false}, {75, 127}},
  };
  // Two cases show the reference at 0, 0. A line without coordinates gets through the position
  // filter and moves the reference there before the coordinate check drops it, so the next record
  // passes although it repeats the first one's place. For the network 262021, the reference is the
  // cut 26202 while the comparison takes the whole field, so even the first line gets 127.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackRunSettings run;
    run.distance_threshold_m = c.threshold;
    std::vector<bool> passes;
    std::vector<int32_t> values;
    Filter(c.log, run, c.settings, passes, values);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(values, c.values);
  }
}

TEST(TrackDistanceTest, PlanarMetresOnTheSphere) {
  struct Case {
    const char* name;
    GeoPosition a, b;
    double metres;
  } cases[] = {
      {"same place", {10, 53.5}, {10, 53.5}, 0},
      {"0.001 degree north", {10, 53.5}, {10, 53.501}, 111.177},
      {"0.001 degree east at 60 north", {10, 60}, {10.001, 60}, 55.589},
      {"east and north", {10, 0}, {10.003, 0.004}, 555.887},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TrackDistanceMetres(c.a, c.b), c.metres, 0.001);
    // Swapping the positions must not matter, since the longitude is scaled by the mean of both
    // latitudes and not by one of them.
    EXPECT_NEAR(TrackDistanceMetres(c.b, c.a), c.metres, 0.001);
  }
}

// Dots are kept and only the separators go, so "../up/x" becomes one plain name. The NUL case
// needs the explicit length 3, or the string would end after "a".
TEST(TrackNameTest, SafeNameParts) {
  EXPECT_EQ(SafeNamePart("T1"), "T1");
  EXPECT_EQ(SafeNamePart("../up/x"), ".._up_x");
  EXPECT_EQ(SafeNamePart(std::string("a\0b", 3)), "a_b");
}

// Labels count towards the limit like dots. The next file is begun as soon as one is full, not
// when another symbol arrives, so 1000 dots at 500 a file leave a third file with no symbols and
// the status says 3.
TEST_F(TrackConversionTest, FilesSplitAtTheSymbolLimit) {
  struct Case {
    const char* name;
    int limit;
    int records;
    bool notes;
    std::vector<int> symbols_per_file;
    std::string status;
  } cases[] = {
      {"1200 dots, 500 a file", 500, 1200, false, {500, 500, 200}, "1200 / 3"},
      {"1000 dots fill two files and leave an empty third", 500, 1000, false, {500, 500, 0},
       "1000 / 3"},
      {"no limit", 0, 1200, false, {1200}, "1200 / 1"},
      {"label follows its dot into the next file", 3, 2, true, {3, 1}, "4 / 2"},
      {"limit 1", 1, 2, false, {1, 1, 0}, "2 / 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run deletes nothing, so files of a case that filled more of them would still be there and
    // spoil the count of the next one.
    for (const std::string& name : OverlayFiles()) std::filesystem::remove(name);
    WriteLog(Dots(c.records, c.notes));
    TrackRunSettings run;
    run.max_symbols_per_file = c.limit;
    TrackRunResult result = Run(run);
    ASSERT_EQ(result.outcome, TrackRunResult::Outcome::kConverted);
    EXPECT_EQ(TrackStatusText(result.progress.total, result.progress.file_number), c.status);
    EXPECT_EQ(progress_calls_.back(), c.status);
    std::vector<std::string> files = OverlayFiles();
    ASSERT_EQ(files.size(), c.symbols_per_file.size());
    for (size_t k = 0; k < files.size(); ++k) {
      EXPECT_EQ(files[k], "T1 - 26202 - 0" + std::to_string(k + 1) + ".ovl");
      std::string text = ReadBytes(files[k]);
      // The total in the closing section is compared first, then the symbol sections really
      // present, so that a wrong total and a lost symbol are told apart.
      EXPECT_EQ(Values(text, "Symbols"), std::vector<std::string>{std::to_string(c.symbols_per_file[k])});
      EXPECT_EQ(Values(text, "Typ").size(), static_cast<size_t>(c.symbols_per_file[k]));
    }
  }
  // The case of limit 3 with notes: file 02 starts with the second label.
  WriteLog(Dots(2, true));
  TrackRunSettings run;
  run.max_symbols_per_file = 3;
  Run(run);
  // Two noted records make dot, label, dot, label (6 is a dot, 2 a label). The limit of 3 falls
  // between the second dot and its label, and the label opens file 02, where symbol numbering
  // starts again at 1.
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Typ"), (std::vector<std::string>{"6", "2", "6"}));
  EXPECT_EQ(ReadBytes("T1 - 26202 - 02.ovl").substr(0, 24), "[Symbol 1]\r\nTyp=2\r\nGroup");
}

// Pins the exact bytes. RxLev 75 is class 2 and colour 6, RxLev 60 class 5 and colour 2. The label
// stands 0.001 degree east and 0.0005 north of its dot: 7.12345 gives 7.124450. Its text joins the
// first three note fields without spaces, so "B 96 exit 13 14" becomes B96exit. The symbol size
// sets Width and Height of the dot and leaves the label alone.
TEST_F(TrackConversionTest, DotAndLabelBytes) {
  WriteLog("T1 12:00:00 x E7,12345 N50,54321 x x 26202 75 3 B 96 exit 13 14\r\n"
           "T1 12:00:01 x E7,1,2 N50.5 x x 26202 60 3 note\r\n");
  TrackRecordSettings record;
  record.symbol_size = 40;
  EXPECT_EQ(Run({}, record).outcome, TrackRunResult::Outcome::kConverted);
  EXPECT_EQ(ReadBytes("T1 - 26202 - 01.ovl"),
            "[Symbol 1]\r\nTyp=6\r\nWidth=40\r\nHeight=40\r\nCol=6\r\nZoom=1\r\nSize=101\r\n"
            "Area=2\r\nXKoord=7.12345\r\nYKoord=50.54321\r\n\r\n"
            "[Symbol 2]\r\nTyp=2\r\nGroup=1\r\nCol=6\r\nArea=2\r\nZoom=2\r\nSize=115\r\nFont=1\r\n"
            "Dir=100\r\nXKoord=7.124450\r\nYKoord=50.543710\r\nText=B96exit\r\n\r\n"
            // Coordinates that are no number: the dot keeps the text, the
            // label stands at 0, 0.
            "[Symbol 3]\r\nTyp=6\r\nWidth=40\r\nHeight=40\r\nCol=2\r\nZoom=1\r\nSize=101\r\n"
            "Area=2\r\nXKoord=7.1,2\r\nYKoord=50.5\r\n\r\n"
            "[Symbol 4]\r\nTyp=2\r\nGroup=1\r\nCol=2\r\nArea=2\r\nZoom=2\r\nSize=115\r\nFont=1\r\n"
            "Dir=100\r\nXKoord=0.001000\r\nYKoord=0.000500\r\nText=note\r\n\r\n"
            "[Overlay]\r\nSymbols=4\r\n\r\n");
}

// The dot's coordinate is text from the log, but the label's is calculated. Number parsing or
// printing that followed the process locale would expect or write a decimal comma there, and the
// expected 7.124450 would not come out. The run has to stay inside the block, where the comma
// locale is in force.
TEST_F(TrackConversionTest, LabelsIgnoreTheProcessLocale) {
  {
    common::testing::ScopedCommaLocale comma;
    // Without the comma locale the test would prove nothing: fail, never skip.
    ASSERT_TRUE(comma.ok()) << comma.error();
    WriteLog(LogLine("7,12345", "50,5", "x x 26202 75 3 B 96 exit"));
    Run({});
  }
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "XKoord"),
            (std::vector<std::string>{"7.12345", "7.124450"}));
}

// A colour code of 0 suppresses the whole record, label included: the first line has a note, yet
// the total is 1. The test relies on the built-in scheme at index 3 giving RxLev 50 no colour and
// RxLev 81 the colour 3.
TEST_F(TrackConversionTest, ClassWithoutColourWritesNothing) {
  WriteLog(LogLine("10", "53,5", "x x 26202 50 3 note") + LogLine("10", "53,6", "x x 26202 81 3"));
  TrackRecordSettings record;
  record.class_colours = BuiltInSchemes()[3].class_colours;
  record.borders = BuiltInSchemes()[3].rxlev_borders;
  TrackRunResult result = Run({}, record);
  EXPECT_EQ(result.progress.total, 1);
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Col"), std::vector<std::string>{"3"});
}

// The first run finds no log at all, the second a folder of that name, the third again nothing. A
// folder counts as no input and not as a read failure, and the progress hook stays silent when
// there is no log.
TEST_F(TrackConversionTest, EmptyAndMissingLogs) {
  Run({});
  EXPECT_TRUE(OverlayFiles().empty());
  EXPECT_TRUE(progress_calls_.empty());
  std::filesystem::create_directory("trace_covsm.log");
  EXPECT_EQ(Run({}).outcome, TrackRunResult::Outcome::kNoInput);
  std::filesystem::remove("trace_covsm.log");
  EXPECT_EQ(Run({}).outcome, TrackRunResult::Outcome::kNoInput);
  EXPECT_TRUE(OverlayFiles().empty());

}

// A log that exists but holds no usable position is a failure, unlike a missing log, which is
// kNoInput. One coordinate is not enough: the line with a longitude alone starts no file. File
// number 0 in the result says that none was begun.
TEST_F(TrackConversionTest, ALogWithoutARecordWithAPositionWritesNothing) {
  struct Case {
    const char* name;
    std::string log;
  } cases[] = {
      {"an empty log", ""},
      {"header lines only", "header\r\n\r\nT1 08:00 nofix - - 0 0 26202 64 0\r\n"},
      {"a longitude without a latitude", "T1 x x E7,1 - x x 26202 75 3\r\n"},
      {"a cell-site list given as the log", "[HAM0112301]\r\nCellA=35700005940000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog(c.log);
    TrackRunResult result = Run({});
    EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
    EXPECT_EQ(result.status.message(), "no record with a position in ./trace_covsm.log");
    EXPECT_EQ(result.progress.file_number, 0);
    EXPECT_TRUE(OverlayFiles().empty());
  }
  // One record with a position is enough, even when the filters drop it:
  // the first file is written, empty.
  WriteLog("T1 x x E7,1 N50,1 x x 26202 75 3\r\n");
  TrackRunSettings run;
  TrackRecordSettings record;
  // With seven zero colours the record passes the filters but gives no dot. Its position alone
  // starts file 01, which then holds nothing but the closing section.
  record.class_colours = {0, 0, 0, 0, 0, 0, 0};
  TrackRunResult result = Run(run, record);
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kConverted) << result.status.message();
  EXPECT_EQ(OverlayFiles(), std::vector<std::string>{"T1 - 26202 - 01.ovl"});
  EXPECT_EQ(ReadBytes("T1 - 26202 - 01.ovl"), "[Overlay]\r\nSymbols=0\r\n\r\n");
}

TEST_F(TrackConversionTest, ANulByteAnywhereEndsTheRunAtItsLine) {
  // The files filled before stay; the one being written goes, and the
  // message names the line.
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> files;
    const char* message;
  } cases[] = {
      {"in the second line", Dots(1) + std::string("\x89PNG\0\r\n", 7) + Dots(1), {},
       "Cannot read file ./trace_covsm.log: not a text file (a NUL byte in line 2)"},
      {"after two full files", Dots(5) + std::string("x\0y\n", 4),
       {"T1 - 26202 - 01.ovl", "T1 - 26202 - 02.ovl"},
       "Cannot read file ./trace_covsm.log: not a text file (a NUL byte in line 6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : OverlayFiles()) std::filesystem::remove(file);
    WriteLog(c.log);
    TrackRunSettings run;
    run.max_symbols_per_file = 2;
    TrackRunResult result = Run(run, {});
    EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
    EXPECT_EQ(result.status.message(), c.message);
    EXPECT_EQ(OverlayFiles(), c.files);
    // Looks at all names in the folder, not just the .ovl ones, because a half-written file under
    // a temporary name would not show up in OverlayFiles.
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  }
}

// /dev/zero delivers bytes without end and never a line break, so a run that began reading its
// first line would not come back. The log is refused when it is opened, before any progress is
// reported.
TEST_F(TrackConversionTest, LogThatIsNoFileEndsTheRunNamingIt) {
  std::filesystem::create_symlink("/dev/zero", "trace_covsm.log");
  TrackRunResult result = Run({});
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_EQ(result.status.message(), "Cannot open file ./trace_covsm.log: not a regular file");
  EXPECT_TRUE(OverlayFiles().empty());
  EXPECT_TRUE(progress_calls_.empty());
}

// The header line writes nothing, yet its report already names file 1. The last status appears
// twice: once after the third line and once at the end of the run.
TEST_F(TrackConversionTest, StatusAfterEveryLineAndOnceMore) {
  WriteLog("header\r\n" + Dots(2));
  Run({});
  EXPECT_EQ(progress_calls_, (std::vector<std::string>{"0 / 1", "1 / 1", "2 / 1", "2 / 1"}));
}

TEST_F(TrackConversionTest, NamePartsFromTheLogStayInTheFolder) {
  struct Case {
    const char* name;
    std::string first_line;
    std::string file;
  } cases[] = {
      {"slashes", "../up/T1 a b E10 N53 x x 26/02 75 3\r\n", ".._up_T1 - 26_02 - 01.ovl"},
      {"dots", ".. a b E10 N53 x x . 75 3\r\n", ".. - . - 01.ovl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : OverlayFiles()) std::filesystem::remove(name);
    WriteLog(c.first_line);
    EXPECT_EQ(Run({}).outcome, TrackRunResult::Outcome::kConverted);
    EXPECT_EQ(OverlayFiles(), std::vector<std::string>{c.file});
  }
}

// A program or a picture given as the log: its first "line" would name the
// output files. Refused before anything is written.
TEST_F(TrackConversionTest, BinaryLogIsRefused) {
  // The "\x7f" stands in a literal of its own because E is a hexadecimal digit and would otherwise
  // be read as part of the escape. The 5000 characters after it contain no line break, so the
  // first line is the whole file.
  const std::string cases[] = {
      std::string("T\0 a b E10 N53 x x 26202 75 3\r\n", 30),
      std::string("\x7f" "ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0>\0", 20) + std::string(5000, 'x'),
  };
  for (const std::string& log : cases) {
    SCOPED_TRACE(log.substr(0, 4));
    WriteLog(log);
    TrackRunResult result = Run({});
    EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
    // The message differs from that for a NUL in a later line: it says "open", not "read", and
    // gives no line number, as the log is refused while its first line is looked at.
    EXPECT_EQ(result.status.message(),
              "Cannot open file ./trace_covsm.log: not a text file (it holds a NUL byte)");
    EXPECT_TRUE(OverlayFiles().empty());
  }
}

// Files numbered above those a run wrote, of the same stem, are named; files
// of other stems and names that no run writes are not.
TEST_F(TrackConversionTest, LeftoverNumberedFilesOfAnEarlierRun) {
  for (const char* name : {"T1 - 26202 - 01.ovl", "T1 - 26202 - 02.ovl", "T1 - 26202 - 05.ovl",
                           "T1 - 26202 - 100.ovl", "T1 - 26202 - 7.ovl", "T1 - 26202 - 03.ovl.bak",
                           "T1 - 26203 - 04.ovl", "T1 - 26202 - x4.ovl"})
    WriteBytes(name, "");
  // Left out are 01, which the run itself wrote, 7 without its leading zero, the .bak name, the
  // other network's file and x4. The paths come back with the folder part of the prefix.
  EXPECT_EQ(LeftoverNumberedFiles("./T1 - 26202 - ", 1),
            (std::vector<std::string>{"./T1 - 26202 - 02.ovl", "./T1 - 26202 - 05.ovl",
                                      "./T1 - 26202 - 100.ovl"}));
  // The bound is exclusive: with five files written, 05 belongs to the run and only 100 is left
  // over.
  EXPECT_EQ(LeftoverNumberedFiles("./T1 - 26202 - ", 5),
            std::vector<std::string>{"./T1 - 26202 - 100.ovl"});
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(LeftoverNumberedFiles("./missing-folder/T1 - 26202 - ", 0).empty());
}

// A read error is treated more gently than a NUL byte or a write error: the file being written is
// saved with what it has. The third line is cut off by the error and not converted, hence two
// symbols.
TEST_F(TrackConversionTest, ReadErrorSavesWhatWasConverted) {
  std::string log = Dots(3);
  // The offset just past the second line break, where the third line starts.
  size_t two_lines = log.find('\n', log.find('\n') + 1) + 1;
  // Every read from the middle of the third line on fails.
  auto failing_log = [&] {
    return std::make_unique<testing::MemoryLog>(log, SIZE_MAX, two_lines + 5);
  };
  // The temporary settings source lives until the end of this full expression, so the reference
  // stays valid for the whole run.
  TrackRunResult result =
      Run({}, *std::make_unique<FixedTrackSettings>(TrackRecordSettings{}), failing_log);
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_EQ(result.status.message(), "Cannot read file ./trace_covsm.log: Input/output error");
  EXPECT_EQ(TrackStatusText(result.progress.total, result.progress.file_number), "2 / 1");
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Symbols"), std::vector<std::string>{"2"});
}

// With one symbol a file, file 01 is complete before 02 is met. The run must refuse the read-only
// 02 and leave its content alone, and it ends there, so no 03 appears although the log has a third
// dot.
TEST_F(TrackConversionTest, WriteErrorKeepsEarlierFiles) {
  WriteBytes("T1 - 26202 - 02.ovl", "read-only");
  ::chmod("T1 - 26202 - 02.ovl", 0444);
  WriteLog(Dots(3));
  TrackRunSettings run;
  run.max_symbols_per_file = 1;
  TrackRunResult result = Run(run);
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_NE(result.status.message().find("./T1 - 26202 - 02.ovl"), std::string::npos);
  EXPECT_EQ(OverlayFiles(), (std::vector<std::string>{"T1 - 26202 - 01.ovl", "T1 - 26202 - 02.ovl"}));
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Symbols"), std::vector<std::string>{"1"});
  EXPECT_EQ(ReadBytes("T1 - 26202 - 02.ovl"), "read-only");
}

// A stop asked for before a log line ends the run there: files finished
// before stay, the file being written is dropped and the one of its name on
// disk stays as it was, as do the files not reached.
TEST_F(TrackConversionTest, StopDropsTheFileBeingWritten) {
  struct Case {
    const char* name;
    int stop_before_line;  // 0: no stop
    TrackRunResult::Outcome outcome;
    std::string status;
    std::vector<bool> rewritten;  // files 01 to 03
  } cases[] = {
      {"before the first line", 1, TrackRunResult::Outcome::kStopped, "0 / 1", {false, false, false}},
      {"in the second file", 6, TrackRunResult::Outcome::kStopped, "5 / 2", {true, false, false}},
      {"never", 0, TrackRunResult::Outcome::kConverted, "10 / 3", {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      std::filesystem::remove(entry.path());
    // All three files exist beforehand with a known text, so that a file left alone can be told
    // from one written anew.
    for (int k = 1; k <= 3; ++k) WriteBytes("T1 - 26202 - 0" + std::to_string(k) + ".ovl", "old\r\n");
    WriteLog(Dots(10));
    TrackRunSettings run;
    run.max_symbols_per_file = 4;
    FixedTrackSettings settings{TrackRecordSettings{}};
    int asked = 0;
    TrackRunHooks hooks;
    // The hook is asked once before each log line, so the count of questions is the number of the
    // line about to be read. The count starts at 1, so 0 in the table matches nothing.
    hooks.stop_requested = [&] { return ++asked == c.stop_before_line; };
    TrackRunResult result = RunCounting(run, settings, hooks);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(TrackStatusText(result.progress.total, result.progress.file_number), c.status);
    // Only the overlays and the log: no temporary file is left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
    // Three overlays and the log.
    EXPECT_EQ(files, 4u);
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(k);
      const std::string text = ReadBytes("T1 - 26202 - 0" + std::to_string(k) + ".ovl");
      EXPECT_EQ(text != "old\r\n", c.rewritten[k - 1]);
      if (c.rewritten[k - 1]) {
        EXPECT_EQ(Values(text, "Symbols"), std::vector<std::string>{k < 3 ? "4" : "2"});
      }
    }
  }
}

// Changes its settings after a given number of records, as a window's
// controls may during a run.
class ChangingSettings : public TrackSettingsSource {
 public:
  // `switch_at` counts requests and not records. The two agree because the run asks once before it
  // reads each line: with 1, the first record gets `before` and the later ones `after`.
  ChangingSettings(TrackRecordSettings before, TrackRecordSettings after, int switch_at)
      : before_(std::move(before)), after_(std::move(after)), switch_at_(switch_at) {}
  const TrackRecordSettings& CurrentSettings() override {
    // Both sets are members, so the returned reference stays valid until the next call, as the
    // interface demands.
    return asked_++ < switch_at_ ? before_ : after_;
  }

 private:
  TrackRecordSettings before_, after_;
  int switch_at_;
  int asked_ = 0;
};

// All three records share one place. The first is read with the filter off and leaves no reference
// position, so the second passes as the first one the filter sees, and the third is dropped at 0
// m. That gives two dots: 16 wide in colour 6, then 8 wide in colour 9.
TEST_F(TrackConversionTest, PerRecordSettingsApplyFromTheNextRecord) {
  WriteLog(LogLine("10", "53,5", "x x 26203 75 3") + LogLine("10", "53,5", "x x 26203 75 3") +
           LogLine("10", "53,5", "x x 26203 75 3"));
  TrackRecordSettings before;
  TrackRecordSettings after;
  after.symbol_size = 8;
  after.class_colours = {9, 9, 9, 9, 9, 9, 9};
  after.position_filter = true;  // the third record is at the reference position
  ChangingSettings settings(before, after, 1);
  TrackRunResult result = Run({}, settings);
  EXPECT_EQ(result.progress.total, 2);
  std::string text = ReadBytes("T1 - 26203 - 01.ovl");
  EXPECT_EQ(Values(text, "Width"), (std::vector<std::string>{"16", "8"}));
  EXPECT_EQ(Values(text, "Col"), (std::vector<std::string>{"6", "9"}));
}

// With length 3, the two 55s of the first run raise the counter to 2 and keep the blue colour 3.
// In the second run a single 55 brings it to 3 and turns the dot yellow, colour 4. Without the
// carried counter that 55 would be the first change again and stay blue.
TEST_F(TrackConversionTest, HysteresisCountCarriesIntoTheNextRun) {
  // Blue (68..74) then yellow (51..56) records with the first scheme.
  auto log = [](const std::vector<int>& levels) {
    std::string text;
    for (int level : levels) text += LogLine("10", "53,5", "x x 26202 " + std::to_string(level) + " 3");
    return text;
  };
  TrackRunSettings run;
  run.hysteresis_length = 3;
  TrackRecordSettings record;
  record.hysteresis = true;
  WriteLog(log({70, 55, 55}));
  Run(run, record);
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Col"), (std::vector<std::string>{"3", "3", "3"}));
  EXPECT_EQ(changes_, 2);
  WriteLog(log({70, 55}));
  Run(run, record);
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Col"), (std::vector<std::string>{"3", "4"}));
  // Switched off, the count is left alone.
  record.hysteresis = false;
  WriteLog(log({70, 55}));
  Run(run, record);
  EXPECT_EQ(Values(ReadBytes("T1 - 26202 - 01.ovl"), "Col"), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(changes_, 3);
}

// The output folder is given with a trailing slash, and the prefix must not double it. Five dots
// lie in the working folder's log and three in the chosen one, so the total shows which was read.
TEST_F(TrackConversionTest, LogFromAnyPathFilesIntoTheOutputFolder) {
  std::filesystem::create_directories("logs/drive 2");
  std::filesystem::create_directory("out");
  WriteBytes("logs/drive 2/monday.txt", Dots(3));
  WriteLog(Dots(5));  // the working folder's log stays unread
  TrackRunSettings run;
  run.log_path = "logs/drive 2/monday.txt";
  run.output_folder = "out/";
  TrackRunResult result = Run(run);
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kConverted);
  EXPECT_EQ(result.progress.total, 3);
  EXPECT_EQ(result.file_prefix, "out/T1 - 26202 - ");
  EXPECT_TRUE(OverlayFiles().empty());
  EXPECT_EQ(Values(ReadBytes("out/T1 - 26202 - 01.ovl"), "Typ").size(), 3u);

  // A folder that does not exist is a file error naming the file; a log
  // that is not there is no input, as the working folder's would be.
  run.output_folder = "no-such";
  // The output folder is not created by the run.
  result = Run(run);
  EXPECT_EQ(result.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_EQ(result.status.message(),
            "Cannot write file no-such/T1 - 26202 - 01.ovl: No such file or directory");
  run.log_path = "logs/none.txt";
  // The output folder is still the one that does not exist, so this also shows that a missing log
  // is noticed before the folder matters.
  EXPECT_EQ(Run(run).outcome, TrackRunResult::Outcome::kNoInput);
}

// A dot as the run reports it.
struct SeenDot {
  // Copied out of the record, because the run reads its lines one after another into the same
  // record object.
  std::string longitude;
  int colour_class, colour_code;
  bool operator==(const SeenDot&) const = default;
  // Lets googletest print the dots when a comparison of the vectors fails.
  friend std::ostream& operator<<(std::ostream& out, const SeenDot& dot) {
    return out << "{" << dot.longitude << " class " << dot.colour_class << " code " << dot.colour_code << "}";
  }
};

TEST_F(TrackConversionTest, EveryDotWrittenIsReportedWithItsClassAndColour) {
  // RxLev 70, 55, 55, 55, 90: classes 3, 6, 6, 6 and 1 under the first
  // scheme, class 1 without colour here. A filtered line and a label report
  // nothing.
  WriteLog(LogLine("10,1", "53,5", "x x 26202 70 3 note") + LogLine("10,2", "53,5", "x x 26202 55 3") +
           "header line\r\n" + LogLine("10,3", "53,5", "x x 26202 55 3") +
           LogLine("10,4", "53,5", "x x 26202 55 3") + LogLine("10,5", "53,5", "x x 26202 90 3"));
  // Runs the same log with and without hysteresis. The counter goes through changes_, so it has to
  // be 0 before the run with hysteresis for the expected colours to hold.
  auto run_and_watch = [&](bool hysteresis) {
    TrackRunSettings run;
    run.hysteresis_length = 2;
    TrackRecordSettings record;
    record.hysteresis = hysteresis;
    record.class_colours = {0, 6, 3, 9, 2, 4, 1};
    FixedTrackSettings settings(record);
    std::vector<SeenDot> seen;
    TrackRunHooks hooks;
    hooks.on_dot = [&](const TrackDot& dot) {
      seen.push_back({std::string(dot.record.lon_text), dot.colour_class, dot.colour_code});
    };
    RunCounting(run, settings, hooks);
    return seen;
  };
  // Five records have coordinates but only four dots come out: RxLev 90 is class 1, whose colour
  // is 0 here.
  EXPECT_EQ(run_and_watch(false),
            (std::vector<SeenDot>{{"10,1", 3, 3}, {"10,2", 6, 4}, {"10,3", 6, 4}, {"10,4", 6, 4}}));
  // Hysteresis 2 keeps blue for the first yellow record, and yellow for the
  // record of the class without colour, which is then written.
  changes_ = 0;
  // Class and colour are reported separately, so the held records can be recognised: 10,2 is class
  // 6 in colour 3, and 10,5 is class 1 in colour 4.
  EXPECT_EQ(run_and_watch(true), (std::vector<SeenDot>{{"10,1", 3, 3},
                                                       {"10,2", 6, 3},
                                                       {"10,3", 6, 4},
                                                       {"10,4", 6, 4},
                                                       {"10,5", 1, 4}}));
}

// A run whose symbols are only counted numbers its files and fills them
// exactly as the run that writes them, and writes nothing.
TEST_F(TrackConversionTest, CountedRunMatchesTheWrittenFiles) {
  struct Case {
    const char* name;
    int limit;
    std::string log;
  } cases[] = {
      {"no limit", 0, Dots(7, true)},
      {"labels split into the next file", 3, Dots(4, true)},
      {"exactly full files", 4, Dots(8)},
      {"an empty log", 5, ""},
      {"filtered lines between", 2, Dots(2) + "header\r\n" + LogLine("10,3", "53,5", "x x 26202 45 3 n") + Dots(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : OverlayFiles()) std::filesystem::remove(name);
    WriteLog(c.log);
    TrackRunSettings run;
    run.max_symbols_per_file = c.limit;
    TrackRecordSettings record;
    record.class_colours = {5, 6, 3, 9, 2, 4, 0};  // class 7 (RxLev 45) not drawn
    FixedTrackSettings settings(record);
    TrackSymbolCounter counter;
    const TrackRunResult counted = RunTrackConversion(run, settings, {}, counter);
    // Has to come before the writing run, which creates the files the counter is then compared
    // with.
    EXPECT_TRUE(OverlayFiles().empty());
    const TrackRunResult written = MakeTrackOverlay(run, settings, {});
    EXPECT_EQ(counted.progress.total, written.progress.total);
    EXPECT_EQ(counted.progress.file_number, written.progress.file_number);
    const std::vector<std::string> files = OverlayFiles();
    ASSERT_EQ(counter.files().size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      const OverlayFileCount& count = counter.files()[i];
      EXPECT_EQ(count.path, "./" + files[i]);
      const std::string text = ReadBytes(files[i]);
      EXPECT_EQ(Values(text, "Symbols"), std::vector<std::string>{std::to_string(count.symbols())});
      const std::vector<std::string> kinds = Values(text, "Typ");
      // Dots and labels are compared separately, since a mix-up between them would leave the total
      // unchanged.
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "6"), count.dots);
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "2"), count.labels);
    }
  }
}

// What became of each line, as the record hook tells it.
TEST_F(TrackConversionTest, EveryLineIsReportedWithWhatBecameOfIt) {
  // 1 kept, 2 too close, 3 another network, 4 no coordinates, 5 class 7
  // without colour, 6 kept.
  WriteLog(LogLine("10,1", "53,5") + LogLine("10,1", "53,5") + LogLine("10,2", "53,5", "x x 26203 60 0") +
           "T1 nofix - -\r\n" + LogLine("10,4", "53,5", "x x 26202 45 0") + LogLine("10,5", "53,5"));
  TrackRunSettings run;
  TrackRecordSettings record;
  record.position_filter = true;
  record.network_filter = true;
  record.class_colours = {5, 6, 3, 9, 2, 4, 0};
  FixedTrackSettings settings(record);
  struct Seen {
    RecordDrop drop;
    bool other;
    int colour_class, colour_code;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  TrackRunHooks hooks;
  hooks.on_record = [&](const TrackRecordOutcome& o) {
    seen.push_back({o.dropped_by, o.other_network, o.colour_class, o.colour_code});
  };
  RunCounting(run, settings, hooks);
  const std::vector<Seen> expected = {
      {RecordDrop::kNone, false, 2, 6},          {RecordDrop::kPositionFilter, false, 0, 0},
      {RecordDrop::kNone, true, 1, 5},           {RecordDrop::kNoCoordinates, true, 0, 0},
      {RecordDrop::kNone, false, 7, 0},          {RecordDrop::kNone, false, 2, 6},
  };
  // Stops the test when the lengths differ, because the loop below indexes both vectors by the
  // same number.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << "line " << i + 1;
}

}  // namespace
}  // namespace daviderez
