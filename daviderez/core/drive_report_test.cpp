// A whole report from a log: the run it describes writes nothing, numbers
// its files as the real run does, hands the painter what it needs, and the
// page is saved safely where it belongs.

#include "daviderez/core/drive_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/core/testing/temp_folder.h"
#include "daviderez/core/testing/memory_log.h"

namespace daviderez {
namespace {

using common::Status;
using common::testing::ReadBytes;
using common::testing::ScopedWorkingFolder;
using common::testing::TempFolder;
using common::testing::WriteBytes;

bool Contains(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

// Records on the meridian 10 E, 0.001 degree apart: RxLev 90 (class 1)
// from line 3 to line 6, a hole of 333 m; a note on line 2.
std::string Drive() {
  std::string log;
  const int levels[] = {70, 70, 90, 91, 95, 90, 70, 70};
  for (int i = 0; i < 8; ++i)
    log += "T1 08:00:0" + std::to_string(i) + " 3D E10,0 N53," + std::to_string(100 + i) + " x x 26202 " +
           std::to_string(levels[i]) + " 3" + (i == 1 ? " B 4 exit" : "") + "\r\n";
  return log;
}

// Remembers what it was given and paints bytes that name the holes.
class FakePainter : public ReportPainter {
 public:
  common::StatusOr<ReportPictures> Paint(const CoveragePoints& points, const TrackRunSummary& summary,
                                         const std::vector<CoverageHole>& holes,
                                         PictureSize size) override {
    placed = points.placed();
    file_count = summary.file_count;
    hole_count = holes.size();
    width = size.width;
    if (!fail.ok()) return fail;
    return ReportPictures{"coverage", "holes:" + std::to_string(holes.size())};
  }
  int64_t placed = -1;
  int file_count = -1;
  size_t hole_count = 0;
  int width = 0;
  Status fail;
};

class DriveReportTest : public ::testing::Test {
 protected:
  DriveReportTest() : working_(folder_.path()) {}

  DriveReportSettings Settings() {
    DriveReportSettings settings;
    settings.run.log_path = "drives/monday.log";
    settings.run.max_symbols_per_file = 4;
    settings.picture_size = {800, 600};
    return settings;
  }

  TempFolder folder_;
  ScopedWorkingFolder working_;
};

TEST_F(DriveReportTest, ReportsTheRunWithoutWritingIt) {
  std::filesystem::create_directory("drives");
  WriteBytes("drives/monday.log", Drive());
  FakePainter painter;
  std::vector<std::string> progress;
  DriveReportHooks hooks;
  hooks.progress = [&](const TrackProgress& p) { progress.push_back(TrackStatusText(p.total, p.file_number)); };
  const DriveReportResult result = MakeDriveReport(Settings(), hooks, &painter);
  ASSERT_EQ(result.run.outcome, TrackRunResult::Outcome::kConverted) << result.run.status.message();
  // 8 dots and a label, 4 to a file: 01 to 03, with the third holding one.
  EXPECT_EQ(result.run.progress.total, 9);
  EXPECT_EQ(result.run.progress.file_number, 3);
  EXPECT_EQ(progress.size(), 9u);  // every line, and once more
  EXPECT_EQ(progress.back(), "9 / 3");
  EXPECT_EQ(result.default_path, "drives/monday - report.html");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "nothing written";
  EXPECT_EQ(painter.placed, 8);
  EXPECT_EQ(painter.file_count, 3);
  EXPECT_EQ(painter.hole_count, 1u);
  EXPECT_EQ(painter.width, 800);
  EXPECT_TRUE(Contains(result.html, "./T1 - 26202 - 03.ovl</td><td class=\"n\">1</td>"));
  EXPECT_TRUE(Contains(result.html, "data:image/png;base64,Y292ZXJhZ2U=\""));  // "coverage"
  EXPECT_TRUE(Contains(result.html, "data:image/png;base64,aG9sZXM6MQ==\""));  // "holes:1"
  EXPECT_TRUE(Contains(result.html, "<td class=\"n\">334\u00A0m</td><td class=\"n\">4</td>"
                                    "<td class=\"n\">3\u20136</td>"));
}

TEST_F(DriveReportTest, WithoutAPictureThePageSaysWhy) {
  DriveReportSettings settings = Settings();
  DriveReportHooks hooks;
  hooks.open_log = [] { return std::make_unique<testing::MemoryLog>(Drive()); };
  const DriveReportResult bare = MakeDriveReport(settings, hooks, nullptr);
  EXPECT_TRUE(Contains(bare.html, "No picture: this daviderez was built without Qt"));
  EXPECT_FALSE(Contains(bare.html, "<img"));

  FakePainter painter;
  painter.fail = Status::IoError("Cannot read a temporary file in /tmp: Input/output error");
  const DriveReportResult failed = MakeDriveReport(settings, hooks, &painter);
  EXPECT_EQ(failed.run.outcome, TrackRunResult::Outcome::kConverted);
  EXPECT_TRUE(Contains(failed.html, "No picture: it could not be drawn: Cannot read a temporary file"));
}

TEST_F(DriveReportTest, SavedBesideTheLogOrWhereTold) {
  WriteBytes("trace_covsm.log", Drive());
  DriveReportSettings settings = Settings();
  settings.run.log_path = "./trace_covsm.log";
  DriveReportResult result = WriteDriveReport(settings, "", {}, nullptr);
  ASSERT_EQ(result.run.outcome, TrackRunResult::Outcome::kConverted) << result.run.status.message();
  EXPECT_EQ(result.saved_path, "./trace_covsm - report.html");
  EXPECT_EQ(ReadBytes(result.saved_path), result.html);

  result = WriteDriveReport(settings, "out.html", {}, nullptr);
  EXPECT_EQ(result.saved_path, "out.html");
  EXPECT_EQ(ReadBytes("out.html"), result.html);

  // A folder in the way: the error names the file, nothing is left behind.
  WriteBytes("file", "x");
  result = WriteDriveReport(settings, "file/report.html", {}, nullptr);
  EXPECT_EQ(result.run.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_EQ(result.run.status.message(), "Cannot write file file/report.html: Not a directory");
  EXPECT_TRUE(result.saved_path.empty());
  EXPECT_EQ(ReadBytes("file"), "x");

  // The log itself, by any name, stays the log.
  result = WriteDriveReport(settings, "../" + folder_.path().filename().string() + "/trace_covsm.log", {},
                            nullptr);
  EXPECT_EQ(result.run.outcome, TrackRunResult::Outcome::kFailed);
  EXPECT_TRUE(result.run.status.message().ends_with(": it is the log the report reads"))
      << result.run.status.message();
  EXPECT_TRUE(result.saved_path.empty());
  EXPECT_EQ(ReadBytes("trace_covsm.log"), Drive());
}

TEST_F(DriveReportTest, NoLogNoPage) {
  DriveReportSettings settings = Settings();
  const DriveReportResult result = WriteDriveReport(settings, "", {}, nullptr);
  EXPECT_EQ(result.run.outcome, TrackRunResult::Outcome::kNoInput);
  EXPECT_TRUE(result.html.empty());
  EXPECT_TRUE(result.saved_path.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0);
}

// With hysteresis, what is drawn depends on the change counter the run
// starts with: a window's report describes its next run with its counter.
TEST_F(DriveReportTest, HysteresisStartsFromTheGivenCounter) {
  // RxLev 70 (blue), then 90 three times (class 1, not drawn): hysteresis 2
  // keeps blue for the first 90 only when the counter starts at 0.
  const std::string log = "T1 08:00 3D E10,0 N53,1 x x 26202 70 3\r\n"
                          "T1 08:01 3D E10,0 N53,2 x x 26202 90 3\r\n"
                          "T1 08:02 3D E10,0 N53,3 x x 26202 90 3\r\n"
                          "T1 08:03 3D E10,0 N53,4 x x 26202 90 3\r\n";
  DriveReportSettings settings = Settings();
  settings.record.hysteresis = true;
  settings.run.hysteresis_length = 2;
  settings.record.class_colours = {0, 6, 3, 9, 2, 4, 1};
  DriveReportHooks hooks;
  hooks.open_log = [&] { return std::make_unique<testing::MemoryLog>(log); };
  const struct {
    int counter;
    const char* drawn;
  } cases[] = {{0, "<td>2 (50.0\u00A0% of the records)</td>"}, {1, "<td>1 (25.0\u00A0% of the records)</td>"}};
  for (const auto& c : cases) {
    settings.run.hysteresis_changes = c.counter;
    EXPECT_TRUE(Contains(MakeDriveReport(settings, hooks, nullptr).html, c.drawn)) << c.counter;
  }
}

TEST(DefaultReportPathTest, BesideTheLogNamedAfterIt) {
  // Two logs never share a report, whatever their first lines hold.
  const struct {
    const char* log;
    const char* path;
  } cases[] = {
      {"./trace_covsm.log", "./trace_covsm - report.html"},
      {"trace_covsm.log", "./trace_covsm - report.html"},
      {"/data/drives/monday.log", "/data/drives/monday - report.html"},
      {"/data/drives/tuesday.log", "/data/drives/tuesday - report.html"},
      {"logs/drive.2024.txt", "logs/drive.2024 - report.html"},
      {"logs/no-ending", "logs/no-ending - report.html"},
      {"logs/.hidden", "logs/.hidden - report.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultReportPath(c.log), c.path) << c.log;
}

TEST(ReportClassesTest, TheOtherValueTakesTheOtherBorders) {
  DriveReportSettings settings;
  settings.record.borders = {86, 80, 74, 68, 62, 56};
  settings.other_borders = {7, 6, 5, 4, 3, 2};
  settings.hole_metres = 50;
  DriveStatisticsSettings level = ReportClasses(settings);
  EXPECT_EQ(level.level_borders, settings.record.borders);
  EXPECT_EQ(level.quality_borders, settings.other_borders);
  EXPECT_EQ(level.hole_metres, 50);
  settings.record.data_source = DataSource::kRxQual;
  DriveStatisticsSettings quality = ReportClasses(settings);
  EXPECT_EQ(quality.level_borders, settings.other_borders);
  EXPECT_EQ(quality.quality_borders, settings.record.borders);
}

}  // namespace
}  // namespace daviderez
