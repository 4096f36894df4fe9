/*
 * Runs the track conversion once with a sink that only counts, and gathers the page's content
 * through the run's hooks as records and dots come by. When the run has converted, the statistics
 * are finished, the painter gets the kept dots and the holes found, and the HTML is built from all
 * of it. Saving is a separate step on top, which makes the page first and touches the target path
 * only after a converted run.
 */
#include "daviderez/core/drive_report.h"

#include <filesystem>
#include <optional>

#include "common/core/atomic_file.h"
#include "daviderez/core/report_html.h"
#include "daviderez/core/track_symbol_sink.h"

namespace daviderez {

using common::Status;

DriveStatisticsSettings ReportClasses(const DriveReportSettings& settings) {
  DriveStatisticsSettings classes;
  classes.data_source = settings.record.data_source;
  const bool by_quality = classes.data_source == DataSource::kRxQual;
  classes.level_borders = by_quality ? settings.other_borders : settings.record.borders;
  classes.quality_borders = by_quality ? settings.record.borders : settings.other_borders;
  classes.hole_metres = settings.hole_metres;
  return classes;
}

std::string DefaultReportPath(std::string_view log_path) {
  const size_t slash = log_path.rfind('/');
  const std::string folder =
      slash == std::string_view::npos ? "./" : std::string(log_path.substr(0, slash + 1));
  std::string_view name = slash == std::string_view::npos ? log_path : log_path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last ending goes, so "drive.2024.txt" gives "drive.2024"; a dot in first place is
  // part of the name, so ".hidden" stays whole.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return folder + std::string(name) + " - report.html";
}

DriveReportResult MakeDriveReport(const DriveReportSettings& settings, const DriveReportHooks& hooks,
                                  ReportPainter* painter) {
  DriveReportContent content;
  content.classes = ReportClasses(settings);
  content.decimal_point = settings.decimal_point;
  DriveStatistics statistics(content.classes);
  // The dots are kept only for a picture.
  std::optional<CoveragePoints> points;
  if (painter != nullptr) points.emplace();

  TrackRunHooks run_hooks;
  run_hooks.progress = hooks.progress;
  run_hooks.open_log = hooks.open_log;
  // The hooks hold references to locals of this function, so statistics and points must outlive
  // the run below.
  run_hooks.on_record = [&](const TrackRecordOutcome& outcome) { statistics.Add(outcome); };
  if (points)
    run_hooks.on_dot = [&](const TrackDot& dot) {
      points->Add(dot.record.lon_text, dot.record.lat_text, dot.colour_class, dot.colour_code);
    };
  FixedTrackSettings record_settings(settings.record);
  TrackSymbolCounter counter;
  DriveReportResult result;
  result.run = RunTrackConversion(settings.run, record_settings, run_hooks, counter);
  if (result.run.outcome != TrackRunResult::Outcome::kConverted) return result;

  // Filled after the run, because the file prefix and the last file number are known only then.
  content.summary = {settings.run.log_path, result.run.file_prefix, result.run.progress.file_number,
                     settings.run, settings.record};
  // Must come before the painting, which takes the holes from these figures.
  content.figures = statistics.Finish();
  content.files = counter.files();
  if (painter == nullptr) {
    content.no_picture = "this daviderez was built without Qt and draws no pictures.";
  } else {
    // points is filled exactly when there is a painter, so the dereference holds here. A painter's
    // error costs the page its pictures but leaves the run converted.
    common::StatusOr<ReportPictures> pictures =
        painter->Paint(*points, content.summary, content.figures.holes, settings.picture_size);
    if (pictures.ok()) {
      content.coverage_png = std::move(pictures->coverage);
      content.holes_png = std::move(pictures->holes);
    } else {
      content.no_picture = "it could not be drawn: " + pictures.status().message();
    }
  }
  result.html = ReportHtml(content);
  result.default_path = DefaultReportPath(settings.run.log_path);
  return result;
}

DriveReportResult WriteDriveReport(const DriveReportSettings& settings, std::string path,
                                   const DriveReportHooks& hooks, ReportPainter* painter) {
  DriveReportResult result = MakeDriveReport(settings, hooks, painter);
  if (result.run.outcome != TrackRunResult::Outcome::kConverted) return result;
  if (path.empty()) path = result.default_path;
  // A slip of the keyboard must not put the page in place of the drive.
  std::error_code ec;
  // Compares the files themselves, not the path texts, so another spelling of the log's path is
  // caught too. With ec given, a path that does not exist yet yields false instead of an
  // exception, and the save goes ahead.
  Status s = std::filesystem::equivalent(path, settings.run.log_path, ec)
                 ? Status::FileError("Cannot write file", path, "it is the log the report reads")
                 : Status::Ok();
  common::AtomicFileWriter file;
  // Each step runs only while the status is good, so the first error is the one reported and
  // Commit is reached only after a complete Append.
  if (s.ok()) s = file.Open(path);
  if (s.ok()) s = file.Append(result.html);
  if (s.ok()) s = file.Commit();
  if (!s.ok()) {
    result.run.outcome = TrackRunResult::Outcome::kFailed;
    result.run.status = s;
    return result;
  }
  result.saved_path = path;
  return result;
}

}  // namespace daviderez
