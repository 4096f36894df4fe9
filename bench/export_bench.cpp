// "daviderez export --to gpkg" on a 1,000,000-record log (one dated head
// line, then the street drive), beside "daviderez track" on the same log and
// beside GDAL's own ogr2ogr writing the same points into a GeoPackage from
// the export's CSV, with and without its spatial index: wall time (median of
// three runs for the converter's, one for ogr2ogr's) and peak resident
// memory. Targets: the export no slower than ogr2ogr with the spatial
// index, which the export builds too, and within 64 MB.
//
//   DAVIDEREZ=path/to/daviderez export_bench [RECORDS]   (default 1,000,000)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "bench/street_drive.h"
#include "common/core/testing/temp_folder.h"

namespace {

constexpr double kMemoryTargetMb = 64.0;
constexpr const char* kOgr2ogr = "/usr/bin/ogr2ogr";

void RemoveOutputs(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ending = entry.path().extension().string();
    if (ending == ".ovl" || ending == ".gpkg") std::filesystem::remove(entry.path());
  }
}

bench::MeasuredRun MedianOfThree(const std::vector<std::string>& args, const std::string& folder) {
  return bench::MedianOfRuns(3, args, folder, [&] { RemoveOutputs(folder); });
}

void Print(const char* name, const bench::MeasuredRun& run) {
  std::printf("%-34s exit %d  %7.3f s  peak %6.1f MB\n", name, run.exit_code, run.seconds,
              run.peak_rss_kib / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = bench::DaviderezProgram("DAVIDEREZ=path/to/daviderez export_bench [RECORDS]");
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const common::testing::TempFolder scratch;
  const std::string folder = scratch.path().string();
  const std::string log = folder + "/trace_covsm.log";
  bench::WriteStreetDriveLog(folder + "/drive.part", records);
  {
    std::ofstream out(log, std::ios::binary);
    out << "B1 2026-03-04 08:00:00 start - - - 26202 RxLev RxQual street drive\n";
    std::ifstream in(folder + "/drive.part", std::ios::binary);
    out << in.rdbuf();
  }
  std::filesystem::remove(folder + "/drive.part");
  std::printf("log: %ld records, %.1f MB\n", records, std::filesystem::file_size(log) / 1e6);

  const bench::MeasuredRun track = MedianOfThree({binary, "track"}, folder);
  Print("track", track);
  const bench::MeasuredRun gpkg =
      MedianOfThree({binary, "export", "--source", log, "--to", "gpkg", "--output", "drive.gpkg"}, folder);
  Print("export --to gpkg", gpkg);
  const double gpkg_mb = std::filesystem::exists(folder + "/drive.gpkg")
                             ? std::filesystem::file_size(folder + "/drive.gpkg") / 1e6
                             : 0;

  // The same points as GDAL itself writes them.
  bench::MeasureRun({binary, "export", "--source", log, "--to", "csv", "--output", "points.csv"}, folder);
  const std::vector<std::string> ogr = {kOgr2ogr, "-f", "GPKG", "ogr.gpkg", "points.csv",
                                        "-oo", "X_POSSIBLE_NAMES=longitude",
                                        "-oo", "Y_POSSIBLE_NAMES=latitude",
                                        "-oo", "AUTODETECT_TYPE=YES", "-a_srs", "EPSG:4326"};
  RemoveOutputs(folder);
  const bench::MeasuredRun ogr_indexed = bench::MeasureRun(ogr, folder);
  Print("ogr2ogr -f GPKG (spatial index)", ogr_indexed);
  std::vector<std::string> ogr_plain = ogr;
  ogr_plain.insert(ogr_plain.end(), {"-lco", "SPATIAL_INDEX=NO"});
  RemoveOutputs(folder);
  const bench::MeasuredRun ogr_unindexed = bench::MeasureRun(ogr_plain, folder);
  Print("ogr2ogr -f GPKG (no spatial index)", ogr_unindexed);

  const double peak_mb = gpkg.peak_rss_kib / 1024.0;
  std::printf("GeoPackage %.1f MB; export / track: %.2f x; export / ogr2ogr: %.2f x (target <= 1: %s); "
              "peak memory target <= %.0f MB: %s\n",
              gpkg_mb, gpkg.seconds / track.seconds, gpkg.seconds / ogr_indexed.seconds,
              gpkg.seconds <= ogr_indexed.seconds ? "met" : "MISSED", kMemoryTargetMb,
              peak_mb <= kMemoryTargetMb ? "met" : "MISSED");
  return 0;
}
