#pragma once
// A generated drive for the benchmarks that read a long measurement log:
// through a grid of streets about 20 x 12 km wide, RxLev wandering between
// 45 and 105, a note on every fifth record, decimal commas.

#include <cstdio>
#include <string>

namespace bench {

struct StreetDrive {
  long lon = 9800000;  // millionths of a degree
  long lat = 53450000;
  int level = 70;

  // Moves on to record `i` (from 0, one after another).
  void Step(long i) {
    level += static_cast<int>((i * 7919) % 9) - 4;
    level = level < 45 ? 45 : level > 105 ? 105 : level;
    long street = (i / 4000) % 60;
    long along = i % 4000;
    if (street % 2 == 0) {  // east-west streets, one every 200 m
      lon = 9800000 + (street / 2 % 2 == 0 ? along : 4000 - along) * 75;
      lat = 53450000 + (street / 2) * 3600;
    } else {  // north-south streets
      lon = 9800000 + (street / 2) * 10000;
      lat = 53450000 + along * 27;
    }
  }
};

// Writes the drive's first `records` records as a measurement log. With
// `dips`, the level falls to -95 dBm for 100 records (about 500 m) in every
// 5000: coverage holes.
inline void WriteStreetDriveLog(const std::string& path, long records, bool dips = false) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  StreetDrive drive;
  for (long i = 0; i < records; ++i) {
    drive.Step(i);
    std::fprintf(out, "B1 08:%02ld:%02ld 3D E%ld,%06ld N%ld,%06ld 40 7 26202 %d %d", (i / 60) % 60,
                 i % 60, drive.lon / 1000000, drive.lon % 1000000, drive.lat / 1000000,
                 drive.lat % 1000000, dips && i % 5000 >= 1000 && i % 5000 < 1100 ? 95 : drive.level,
                 (drive.level - 45) / 9);
    if (i % 5 == 0) std::fprintf(out, " km %ld exit", i / 1000);
    std::fputs("\r\n", out);
  }
  std::fclose(out);
}

}  // namespace bench
