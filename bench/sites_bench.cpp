// "daviderez sites" on 100,000 sites with three cells each, detailed mode:
// one target file, then one file per region over 100 regions.
//
//   DAVIDEREZ=path/to/daviderez sites_bench [SITES]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_process.h"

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

uint64_t LargestOverlay(const std::string& folder) {
  uint64_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".ovl") largest = std::max<uint64_t>(largest, entry.file_size());
  return largest;
}

bench::ChildRun RunMode(const std::string& binary, int sites, const char* mode, uint64_t& largest) {
  std::string folder = bench::MakeScratchFolder("sites-bench");
  WriteSiteList(folder + "/trace_dozo221.log", sites);
  bench::ChildRun run = bench::RunChild({binary, "sites", "--mode", mode}, folder);
  largest = LargestOverlay(folder);
  std::filesystem::remove_all(folder);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const char* daviderez = std::getenv("DAVIDEREZ");
  if (daviderez == nullptr) {
    std::fprintf(stderr, "usage: DAVIDEREZ=path/to/daviderez sites_bench [SITES]\n");
    return 2;
  }
  std::string binary = std::filesystem::canonical(daviderez).string();
  int sites = argc > 1 ? std::atoi(argv[1]) : 100000;

  uint64_t single_largest = 0;
  uint64_t region_largest = 0;
  bench::ChildRun single = RunMode(binary, sites, "2", single_largest);
  bench::ChildRun region = RunMode(binary, sites, "3", region_largest);

  std::printf("daviderez sites: %d sites with 3 cells, detailed\n", sites);
  std::printf("  single file   %7.3f s  %9.0f sites/s (target >= 200000)  peak %6.1f MB = %.2f x "
              "largest file %.1f MB (target <= 2)%s\n",
              single.seconds, sites / single.seconds, single.peak_rss_kib / 1024.0,
              single.peak_rss_kib * 1024.0 / single_largest, single_largest / 1e6,
              single.exit_code == 0 ? "" : "  [FAILED RUN]");
  std::printf("  per region    %7.3f s  %9.0f sites/s  %.2f x single file time (target <= 2)  "
              "peak %6.1f MB%s\n",
              region.seconds, sites / region.seconds, region.seconds / single.seconds,
              region.peak_rss_kib / 1024.0, region.exit_code == 0 ? "" : "  [FAILED RUN]");
  return 0;
}
