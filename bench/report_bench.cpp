// "daviderez report" on a 1,000,000-record log with a coverage hole in
// every 5000 records, beside "daviderez track --picture" on the same log: wall time (median of three runs each), the
// runs' peak resident memory and the page's size. Targets: the report takes
// at most twice the time of the track run with its picture, and at most
// 64 MB of memory.
//
//   DAVIDEREZ=path/to/daviderez report_bench [RECORDS]   (default 1,000,000)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "bench/street_drive.h"
#include "common/core/testing/temp_folder.h"

namespace {

constexpr double kMemoryTargetMb = 64.0;
constexpr double kTimeTargetRatio = 2.0;

// Every file of the folder but the log goes: a file replaced by the next
// run would be synced to the disk first, which measures the disk.
void ClearOutputs(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() != ".log") std::filesystem::remove(entry.path());
}

bench::MeasuredRun MedianOfThree(const std::vector<std::string>& args, const std::string& folder) {
  return bench::MedianOfRuns(3, args, folder, [&] { ClearOutputs(folder); });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = bench::DaviderezProgram("DAVIDEREZ=path/to/daviderez report_bench [RECORDS]");
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const common::testing::TempFolder scratch;
  const std::string folder = scratch.path().string();
  bench::WriteStreetDriveLog(folder + "/trace_covsm.log", records, /*dips=*/true);
  std::printf("log: %ld records, %.1f MB\n", records,
              std::filesystem::file_size(folder + "/trace_covsm.log") / 1e6);

  const bench::MeasuredRun track = MedianOfThree({binary, "track", "--picture", "coverage.png"}, folder);
  std::printf("track --picture  exit %d  %.3f s  peak %.1f MB\n", track.exit_code, track.seconds,
              track.peak_rss_kib / 1024.0);
  const bench::MeasuredRun report = MedianOfThree({binary, "report", "--output", "report.html"}, folder);
  const double ratio = report.seconds / track.seconds;
  const double peak_mb = report.peak_rss_kib / 1024.0;
  const std::string page = folder + "/report.html";
  const double page_kb = std::filesystem::exists(page) ? std::filesystem::file_size(page) / 1e3 : 0;
  std::printf("report           exit %d  %.3f s  peak %.1f MB  page %.0f kB\n", report.exit_code,
              report.seconds, peak_mb, page_kb);
  std::printf("report / track --picture: %.2f x (target <= %.0f x: %s); peak memory target <= %.0f MB: %s\n",
              ratio, kTimeTargetRatio, ratio <= kTimeTargetRatio ? "met" : "MISSED", kMemoryTargetMb,
              peak_mb <= kMemoryTargetMb ? "met" : "MISSED");
  return 0;
}
