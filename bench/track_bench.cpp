// "daviderez track" on a generated measurement log, one record in five with
// a note, with 500 symbols per file and with no limit: records per second
// and the run's peak resident memory.
//
//   DAVIDEREZ=path/to/daviderez track_bench [RECORDS]   (default 1,000,000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "common/core/testing/temp_folder.h"

namespace {

// A drive along a slow spiral, RxLev walking between 45 and 105, a note on
// every fifth record, decimal commas.
void WriteLog(const std::string& path, long records) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  int level = 70;
  for (long i = 0; i < records; ++i) {
    level += static_cast<int>((i * 7919) % 9) - 4;
    if (level < 45) level = 45;
    if (level > 105) level = 105;
    long lon = 9900000 + (i * 13) % 200000;
    long lat = 53500000 + (i * 7) % 100000;
    std::fprintf(out, "B1 08:%02ld:%02ld 3D E%ld,%06ld N%ld,%06ld 40 7 %s %d %d", (i / 60) % 60,
                 i % 60, lon / 1000000, lon % 1000000, lat / 1000000, lat % 1000000,
                 i % 97 == 0 ? "26203" : "26202", level, (level - 45) / 9);
    if (i % 5 == 0) std::fprintf(out, " km %ld exit", i / 1000);
    std::fputs("\r\n", out);
  }
  std::fclose(out);
}

uint64_t FolderBytes(const std::string& folder, int& files) {
  uint64_t bytes = 0;
  files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".ovl") {
      bytes += entry.file_size();
      ++files;
    }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = bench::DaviderezProgram("DAVIDEREZ=path/to/daviderez track_bench [RECORDS]");
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const common::testing::TempFolder scratch;
  const std::string folder = scratch.path().string();
  WriteLog(folder + "/trace_covsm.log", records);
  std::printf("log: %ld records, %.1f MB\n", records,
              std::filesystem::file_size(folder + "/trace_covsm.log") / 1e6);

  for (const char* limit : {"500", "0"}) {
    bench::MeasuredRun run = bench::MeasureRun({binary, "track", "--max-symbols", limit}, folder);
    int files = 0;
    uint64_t bytes = FolderBytes(folder, files);
    std::printf("limit %-4s exit %d  %.3f s  %.0f records/s  peak %.1f MB  %d files, %.1f MB written\n",
                limit, run.exit_code, run.seconds, records / run.seconds, run.peak_rss_kib / 1024.0,
                files, bytes / 1e6);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".ovl") std::filesystem::remove(entry.path());
  }
  return 0;
}
