// The coverage picture of a long drive: drawing 1,000,000 dots into the
// default 1600 x 1200 picture and encoding it as PNG, in this process; then
// "daviderez track" on a 1,000,000-record log with and without --picture:
// wall time and the run's peak resident memory (target: at most 32 MB, as for
// every track run).
//
//   DAVIDEREZ=path/to/daviderez picture_bench [RECORDS]   (default 1,000,000)
// PICTURE_BENCH_KEEP=FILE.png keeps the in-process picture there to look at.

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "bench/street_drive.h"
#include "common/core/testing/temp_folder.h"
#include "daviderez/core/coverage_points.h"
#include "daviderez/core/coverage_summary.h"
#include "daviderez/picture/coverage_picture.h"

namespace {

constexpr double kMemoryTargetMb = 32.0;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MeasureDrawing(long records) {
  daviderez::CoveragePoints points;
  bench::StreetDrive drive;  // the same streets as the log
  char lon[32], lat[32];
  for (long i = 0; i < records; ++i) {
    drive.Step(i);
    std::snprintf(lon, sizeof lon, "%ld.%06ld", drive.lon / 1000000, drive.lon % 1000000);
    std::snprintf(lat, sizeof lat, "%ld.%06ld", drive.lat / 1000000, drive.lat % 1000000);
    // The default scheme: borders 80..50, black to red.
    int colour_class = daviderez::ColourClassOf(drive.level, {80, 74, 68, 62, 56, 50});
    points.Add(lon, lat, colour_class, daviderez::ClassColours{5, 6, 3, 9, 2, 4, 1}[colour_class - 1]);
  }
  daviderez::TrackRunSummary summary;
  summary.log_path = "./trace_covsm.log";
  summary.file_prefix = "./B1 - 26202 - ";
  summary.file_count = 1;

  auto start = std::chrono::steady_clock::now();
  const common::StatusOr<QImage> drawn = daviderez::DrawCoveragePicture(points, summary, {});
  const QImage image = drawn.ok() ? *drawn : QImage();
  double draw_seconds = SecondsSince(start);
  const char* keep = std::getenv("PICTURE_BENCH_KEEP");  // a path: keep the picture there
  const common::testing::TempFolder scratch;  // the picture's, unless it is kept
  const std::string path = keep != nullptr ? keep : scratch.File("picture-bench.png");
  start = std::chrono::steady_clock::now();
  common::Status saved = daviderez::SaveCoveragePicture(image, path);
  double save_seconds = SecondsSince(start);
  std::printf("draw %ld dots, 1600 x 1200: %.3f s%s; PNG %.3f s (%.0f kB)%s; together %.3f s (target < 2 s)\n",
              records, draw_seconds, drawn.ok() ? "" : " FAILED", save_seconds,
              saved.ok() ? std::filesystem::file_size(path) / 1e3 : 0.0, saved.ok() ? "" : " FAILED",
              draw_seconds + save_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary =
      bench::DaviderezProgram("DAVIDEREZ=path/to/daviderez picture_bench [RECORDS]");
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;

  {
    int app_argc = 3;
    char name[] = "picture_bench", option[] = "-platform", platform[] = "offscreen";
    char* app_argv[] = {name, option, platform, nullptr};
    // Start-up notes of Qt (no runtime folder, and the like) are no figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    QGuiApplication application(app_argc, app_argv);
    MeasureDrawing(records);
  }

  const common::testing::TempFolder scratch;
  const std::string folder = scratch.path().string();
  bench::WriteStreetDriveLog(folder + "/trace_covsm.log", records);
  std::printf("log: %ld records, %.1f MB\n", records,
              std::filesystem::file_size(folder + "/trace_covsm.log") / 1e6);
  for (bool picture : {false, true}) {
    std::vector<std::string> args = {binary, "track"};
    if (picture) args.insert(args.end(), {"--picture", "coverage.png"});
    bench::MeasuredRun run = bench::MeasureRun(args, folder);
    double peak_mb = run.peak_rss_kib / 1024.0;
    std::printf("track%-20s exit %d  %.3f s  peak %.1f MB (target <= %.0f MB: %s)\n",
                picture ? " --picture" : "", run.exit_code, run.seconds, peak_mb, kMemoryTargetMb,
                peak_mb <= kMemoryTargetMb ? "met" : "MISSED");
    // Files replaced by the next run would be synced to the disk first,
    // which measures the disk, not the run.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() != ".log") std::filesystem::remove(entry.path());
  }
  return 0;
}
