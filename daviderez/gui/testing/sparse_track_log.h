#pragma once
// For window tests: a long measurement log (measurement_log.h) that makes
// few dots, so that a run walks many records but writes little.
//
// Every `dot_every`-th record, the first included, is a dot of network
// 26202 at E10,1000nn N53,5 (nn counting the dots); the others carry no
// position and are not drawn. The name stem is "P1".

#include <string>

namespace daviderez::testing {

inline std::string SparseTrackLog(int records, int dot_every) {
  std::string log;
  log.reserve(static_cast<size_t>(records) * 28);
  for (int i = 0; i < records; ++i) {
    if (i % dot_every == 0) {
      log += "P1 0 x E10," + std::to_string(100000 + i / dot_every) + " N53,5 x x 26202 75 3\r\n";
    } else {
      log += "P1 0 x - - x x 26202 75 3\r\n";
    }
  }
  return log;
}

}  // namespace daviderez::testing
