/*
 * Pins the exact wording and column layout of the run summary. Class texts and tables are checked
 * against fixed borders, counts and colours. The last test changes one TrackRunSummary step by
 * step, so its later checks build on the values set before them.
 */
#include "daviderez/core/coverage_summary.h"

#include <gtest/gtest.h>

namespace daviderez {
namespace {

// The equal-border rows show how a class vanishes or shrinks. With 80, 80, 79 class 2 would need
// 81 to 80 and gives "none", while class 3 runs from 80 to 80 and shows the single value "-80
// dBm".
TEST(CoverageSummaryTest, ValuesOfEachClass) {
  struct Case {
    const char* name;
    DataSource source;
    Borders borders;
    std::array<const char*, 7> texts;
  } cases[] = {
      {"first scheme, RxLev", DataSource::kRxLev, {80, 74, 68, 62, 56, 50},
       {"below -80 dBm", "-80 to -75 dBm", "-74 to -69 dBm", "-68 to -63 dBm", "-62 to -57 dBm",
        "-56 to -51 dBm", "-50 dBm and above"}},
      {"first scheme, RxQual", DataSource::kRxQual, {6, 5, 4, 3, 2, 1},
       {"above 6", "6", "5", "4", "3", "2", "1 and below"}},
      {"equal borders leave classes empty", DataSource::kRxLev, {80, 80, 79, 70, 70, 40},
       {"below -80 dBm", "none", "-80 dBm", "-79 to -71 dBm", "none", "-70 to -41 dBm", "-40 dBm and above"}},
      {"wide RxQual classes", DataSource::kRxQual, {7, 7, 3, 0, 0, 0},
       {"above 7", "none", "4 to 7", "1 to 3", "none", "none", "0 and below"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Classes count from 1 and the texts from 0; the k printed on failure is the class.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(ClassValuesText(k, c.borders, c.source), c.texts[k - 1]) << k;
  }
}

TEST(CoverageSummaryTest, ColourNames) {
  EXPECT_EQ(ColourNameOf(5), "black");
  EXPECT_EQ(ColourNameOf(9), "cyan");
  EXPECT_EQ(ColourNameOf(0), "none");
  // A code outside the table still gets a readable text instead of an empty one.
  EXPECT_EQ(ColourNameOf(12), "code 12");
}

TEST(CoverageSummaryTest, TableOfRecordsPerClass) {
  // The longest value text, "-50 dBm and above", sets a width of 17. The other two columns stay as
  // wide as their headings, and the counts add up to 79.
  EXPECT_EQ(ClassCountTable({11, 5, 18, 27, 15, 3, 0}, {80, 74, 68, 62, 56, 50}, {5, 6, 3, 9, 2, 4, 1},
                            DataSource::kRxLev),
            "class  values             colour  records\n"
            "    1  below -80 dBm      black        11\n"
            "    2  -80 to -75 dBm     white         5\n"
            "    3  -74 to -69 dBm     blue         18\n"
            "    4  -68 to -63 dBm     cyan         27\n"
            "    5  -62 to -57 dBm     green        15\n"
            "    6  -56 to -51 dBm     yellow        3\n"
            "    7  -50 dBm and above  red           0\n"
            "       total                           79\n");
  // Columns widen for long counts and names.
  EXPECT_EQ(ClassCountTable({123456789, 0, 0, 0, 0, 0, 0}, {6, 5, 4, 3, 2, 1}, {0, 8, 0, 0, 0, 0, 0},
                            DataSource::kRxQual),
            "class  values       colour     records\n"
            "    1  above 6      none     123456789\n"
            "    2  6            magenta          0\n"
            "    3  5            none             0\n"
            "    4  4            none             0\n"
            "    5  3            none             0\n"
            "    6  2            none             0\n"
            "    7  1 and below  none             0\n"
            "       total                 123456789\n");
}

TEST(CoverageSummaryTest, FilesAndSettingsOfARun) {
  TrackRunSummary summary;
  summary.file_prefix = "./T1 - 26202 - ";
  summary.file_count = 1;
  EXPECT_EQ(OverlayFilesText(summary), "./T1 - 26202 - 01.ovl");
  // 103 needs three digits while the first file keeps two: the number is padded to at least two
  // digits, not cut to them.
  summary.file_count = 103;
  EXPECT_EQ(OverlayFilesText(summary), "./T1 - 26202 - 01.ovl to 103.ovl (103 files)");
  summary.file_count = 0;
  EXPECT_EQ(OverlayFilesText(summary), "no overlay file");

  // Nothing in record or run has been set so far, so this line also pins their default values.
  EXPECT_EQ(TrackSettingsText(summary),
            "RxLev, borders -80 -74 -68 -62 -56 -50, symbol size 16, at most 500 symbols per file, "
            "hysteresis off, position filter off, network filter off");
  summary.record.data_source = DataSource::kRxQual;
  summary.record.borders = {6, 5, 4, 3, 2, 1};
  summary.record.symbol_size = 4;
  summary.record.hysteresis = true;
  summary.record.position_filter = true;
  summary.record.network_filter = true;
  // 0 must read as no limit, not as "at most 0 symbols".
  summary.run.max_symbols_per_file = 0;
  summary.run.hysteresis_length = 5;
  // The filter is on with a threshold of 0, which must show as "0 m" and not as "off".
  summary.run.distance_threshold_m = 0;
  EXPECT_EQ(TrackSettingsText(summary),
            "RxQual, borders 6 5 4 3 2 1, symbol size 4, no symbol limit per file, hysteresis 5, "
            "position filter 0 m, network filter on the first line's network");
  // Once a code is set, it replaces the wording about the first line's network.
  summary.record.network_code = "26203";
  EXPECT_NE(TrackSettingsText(summary).find("network filter 26203"), std::string::npos);
}

}  // namespace
}  // namespace daviderez
