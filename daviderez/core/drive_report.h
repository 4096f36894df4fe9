#pragma once
// A drive-test report: the track run that the settings would make, run
// without writing any overlay (its files only counted, track_symbol_sink.h),
// summed up in figures (drive_statistics.h) and written as one HTML page
// (report_html.h).
//
// This is what the command line and a window call: settings in, the page's
// bytes or a saved file out, progress reported as a track run's. The core
// draws no picture: a caller with QtGui passes a painter
// (daviderez/picture/report_pictures.h); without one the page says that
// this build draws none. Everything runs on the caller's thread; memory
// stays small for a log of any length (the picture's dots spill to a
// temporary file, coverage_points.h).

#include <string>
#include <string_view>
#include <vector>

#include "common/core/status.h"
#include "daviderez/core/coverage_holes.h"
#include "daviderez/core/coverage_layout.h"
#include "daviderez/core/coverage_points.h"
#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/drive_statistics.h"
#include "daviderez/core/track_conversion.h"

namespace daviderez {

struct DriveReportSettings {
  // run.hysteresis_changes: a window passes the counter its runs share, so
  // that the report describes its next run; a run of its own starts at 0.
  TrackRunSettings run;
  TrackRecordSettings record;
  // The classes of the value that is not the data source (RxQual for an
  // RxLev run, RxLev for an RxQual run), for its histogram's colours and the
  // level-quality table: the chosen scheme's borders for it.
  Borders other_borders = {6, 5, 4, 3, 2, 1};
  double hole_metres = 200;  // holes are longer than this
  PictureSize picture_size;
  char decimal_point = '.';  // of numbers in the page's text
};

// The pictures a report embeds, as PNG bytes.
struct ReportPictures {
  std::string coverage;  // the coverage picture of the run
  std::string holes;     // the same with every hole ringed and numbered
};

// Draws a report's pictures; implemented where a drawing library is.
class ReportPainter {
 public:
  virtual ~ReportPainter() = default;
  // `holes` in the report's order: hole 1 first. Gives both pictures (no
  // second one without a hole), or why none could be drawn.
  virtual common::StatusOr<ReportPictures> Paint(const CoveragePoints& points,
                                                 const TrackRunSummary& summary,
                                                 const std::vector<CoverageHole>& holes,
                                                 PictureSize size) = 0;
};

struct DriveReportHooks {
  TrackProgressCallback progress;  // after every log line, and once more after the last
  LogOpener open_log;              // empty: the file at the run's log path
};

struct DriveReportResult {
  // As the track run would end: kConverted, kNoInput (no page) or kFailed
  // (no page; status names the file and the cause).
  TrackRunResult run;
  std::string html;          // the page, when converted
  std::string default_path;  // DefaultReportPath of the run, when converted
  std::string saved_path;    // the file WriteDriveReport wrote, when it saved one
};

// Makes the page. `painter` may be null: no picture.
DriveReportResult MakeDriveReport(const DriveReportSettings& settings, const DriveReportHooks& hooks,
                                  ReportPainter* painter);

// Makes the page and saves it at `path` (empty: its default path) through
// the safe save (atomic_file.h); the result's saved_path names the file
// written. A failed save leaves the file as it was and names it in the
// result's status; so does a path that is the log itself.
DriveReportResult WriteDriveReport(const DriveReportSettings& settings, std::string path,
                                   const DriveReportHooks& hooks, ReportPainter* painter);

// Where a report goes unless told otherwise: beside the log, named after
// the log's file name without its ending ("monday.log": "monday - report.html"),
// so that two logs never share one.
std::string DefaultReportPath(std::string_view log_path);

// The statistics' class settings for a report: the data source's borders
// from the run, the other value's from `other_borders`.
DriveStatisticsSettings ReportClasses(const DriveReportSettings& settings);

}  // namespace daviderez
