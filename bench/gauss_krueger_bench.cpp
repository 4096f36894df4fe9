// Conversions per second of the grid conversion on one core.

#include <benchmark/benchmark.h>

#include "daviderez/core/gauss_krueger.h"

// Times one conversion per loop pass, moving the coordinates each time, and counts passes as items
// to give a rate.
static void BM_GaussKruegerToWgs84(benchmark::State& state) {
  int32_t easting = 3500000;
  int32_t northing = 5300000;
  for (auto _ : state) {
    auto p = daviderez::GaussKruegerToWgs84(easting, northing);
    benchmark::DoNotOptimize(p);
    // Each wraps on its own after passing its limit, so easting stays within 2500000 to 4500976
    // and northing within 5200000 to 6000612.
    easting = easting >= 4500000 ? 2500000 : easting + 977;
    northing = northing >= 6000000 ? 5200000 : northing + 613;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaussKruegerToWgs84);

BENCHMARK_MAIN();
