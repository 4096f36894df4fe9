// The work of 'daviderez check --list' (load, cell keys, sort, search) on a
// generated cell-site list of 100,000 sites with three cells each and no
// two cells on one position. Prints the time of each step.
//
//   check_bench [SITES]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/testing/temp_folder.h"
#include "daviderez/core/duplicate_check.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sites in shuffled order, so that the sort has work to do; cell k of site
// s sits at a position of its own.
void WriteSites(const std::string& path, int sites) {
  std::vector<int> order(sites);
  for (int i = 0; i < sites; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  std::ofstream out(path, std::ios::binary);
  char line[64];
  for (int s : order) {
    std::snprintf(line, sizeof line, "[HAM%07d]\r\n", s);
    out << line;
    for (int k = 0; k < 3; ++k) {
      const int cell = s * 3 + k;
      std::snprintf(line, sizeof line, "Cell%c=%07d%07d\r\n", 'A' + k, 3500000 + cell % 900000,
                    5200000 + cell / 900000);
      out << line;
    }
    out << "\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int sites = argc > 1 ? std::atoi(argv[1]) : 100000;
  const common::testing::TempFolder folder;
  const std::string path = folder.File("trace_dozo221.log");
  WriteSites(path, sites);

  auto start = Clock::now();
  common::IniDocument document;
  if (!document.Load(path).ok()) return 1;
  const double load_ms = MsSince(start);
  auto step = Clock::now();
  std::vector<std::string> keys = daviderez::LoadCellKeys(document);
  const double keys_ms = MsSince(step);
  step = Clock::now();
  daviderez::SortCellKeys(keys);
  const double sort_ms = MsSince(step);
  step = Clock::now();
  const size_t conflicts = daviderez::FindDuplicateConflicts(document, keys).size();
  const double search_ms = MsSince(step);
  const double total_ms = MsSince(start);

  std::printf("check --list work on %d sites (%zu cells, %zu conflicts)\n", sites, keys.size(),
              conflicts);
  std::printf("  load      %8.1f ms\n  cell keys %8.1f ms\n  sort      %8.1f ms\n"
              "  search    %8.1f ms\n  total     %8.1f ms (target < 1000 ms)\n",
              load_ms, keys_ms, sort_ms, search_ms, total_ms);
  return conflicts == 0 ? 0 : 1;
}
