// "daviderez sites" on 100,000 sites with three cells each, detailed mode:
// one target file, then one file per region over 100 regions. Each mode
// runs three times; the median run is shown.
//
//   DAVIDEREZ=path/to/daviderez sites_bench [SITES]

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "common/core/testing/temp_folder.h"

namespace {

// Sites in 100 regions, cells a few hundred metres apart around a grid of
// positions in zones 2 to 5.
void WriteSiteList(const std::string& path, int sites) {
  std::ofstream out(path, std::ios::binary);
  char line[96];
  for (int i = 0; i < sites; ++i) {
    int region = i % 100;
    int zone = 2 + region % 4;
    int easting = zone * 1000000 + 400000 + (i * 37) % 200000;
    int northing = 5300000 + (i * 53) % 700000;
    std::snprintf(line, sizeof line,
                  "[R%02dX%06d]\r\nCellA=%07d%07d\r\nCellB=%07d%07d\r\nCellC=%07d%07d\r\n\r\n",
                  region, i, easting, northing, easting + 400, northing - 200, easting + 150,
                  northing + 350);
    out << line;
  }
}

struct OverlaySizes {
  uint64_t largest = 0;
  uint64_t total = 0;  // the bytes the run wrote
};

OverlaySizes SizesOfOverlays(const std::string& folder) {
  OverlaySizes sizes;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".ovl") continue;
    sizes.largest = std::max<uint64_t>(sizes.largest, entry.file_size());
    sizes.total += entry.file_size();
  }
  return sizes;
}

// The median of three runs, by time.
bench::MeasuredRun RunMode(const std::string& binary, int sites, const char* mode,
                        OverlaySizes& sizes) {
  std::vector<bench::MeasuredRun> runs;
  for (int i = 0; i < 3; ++i) {
    const common::testing::TempFolder scratch;
    const std::string folder = scratch.path().string();
    WriteSiteList(folder + "/trace_dozo221.log", sites);
    runs.push_back(bench::MeasureRun({binary, "sites", "--mode", mode}, folder));
    sizes = SizesOfOverlays(folder);
  }
  return bench::MedianRun(runs);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = bench::DaviderezProgram("DAVIDEREZ=path/to/daviderez sites_bench [SITES]");
  int sites = argc > 1 ? std::atoi(argv[1]) : 100000;

  OverlaySizes single_sizes;
  OverlaySizes region_sizes;
  bench::MeasuredRun single = RunMode(binary, sites, "2", single_sizes);
  bench::MeasuredRun region = RunMode(binary, sites, "3", region_sizes);

  std::printf("daviderez sites: %d sites with 3 cells, detailed (median of 3 runs)\n", sites);
  std::printf("  single file   %7.3f s  %9.0f sites/s (target >= 200000)  peak %6.1f MB = %.2f x "
              "largest file %.1f MB (target <= 2)%s\n",
              single.seconds, sites / single.seconds, single.peak_rss_kib / 1024.0,
              single.peak_rss_kib * 1024.0 / single_sizes.largest, single_sizes.largest / 1e6,
              single.exit_code == 0 ? "" : "  [FAILED RUN]");
  std::printf("  per region    %7.3f s  %9.0f sites/s  %.2f x single file time (target <= 2)  "
              "peak %6.1f MB = %.2f x bytes written %.1f MB (target <= 2)%s\n",
              region.seconds, sites / region.seconds, region.seconds / single.seconds,
              region.peak_rss_kib / 1024.0, region.peak_rss_kib * 1024.0 / region_sizes.total,
              region_sizes.total / 1e6, region.exit_code == 0 ? "" : "  [FAILED RUN]");
  return 0;
}
