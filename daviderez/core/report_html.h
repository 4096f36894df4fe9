#pragma once
// The drive-test report as one HTML page that any browser opens without a
// network connection: pictures embedded as PNG data, charts as inline SVG,
// no script, and a print style sheet that lays it out on A4 pages.
//
// Sections: summary (log, records read, drawn and dropped, networks,
// settings, classes, distance, bounding box), the coverage picture, the
// distribution of the measured values, level against quality, coverage
// holes with their own picture, and the overlay files of the run. Every
// text from the log or a file name is escaped; numbers in running text use
// the given decimal separator, numbers in markup always ".".

#include <string>
#include <vector>

#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/drive_statistics.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {

struct DriveReportContent {
  TrackRunSummary summary;  // log, files, settings of the run
  DriveStatisticsSettings classes;  // the borders both histograms class by, the hole length
  DriveFigures figures;
  std::vector<OverlayFileCount> files;
  // The coverage picture and its copy with the holes marked, as PNG bytes;
  // when they are empty, `no_picture` says why.
  std::string coverage_png;
  std::string holes_png;
  std::string no_picture;
  char decimal_point = '.';
};

std::string ReportHtml(const DriveReportContent& content);

// The cells of the level-quality table that hint at interference: a level
// in one of the three strongest classes, and RxQual 5 or worse.
bool HintsAtInterference(int level_class, int quality_column);

}  // namespace daviderez
