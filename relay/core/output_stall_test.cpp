/*
 * Feeds sequences of unsent byte counts and times to an OutputStall and checks its answer after
 * each one. The samples of a case share one object, so their order matters, while each case starts
 * with a new one. The times are plain numbers, so a stall of 30 s takes no waiting.
 */
#include "relay/core/output_stall.h"

#include <gtest/gtest.h>

#include <vector>

namespace relay {
namespace {

struct Sample {
  int64_t unsent_bytes;
  int64_t now_ms;
  bool stopped;
};

TEST(OutputStallTest, TellsAStoppedClientFromAReader) {
  // In the slow reader's case the drop from 900 to 800 at 25000 restarts the count: 54999 is 29999
  // ms later and passes, 55000 reaches the 30000.
  const struct {
    const char* name;
    std::vector<Sample> samples;
  } cases[] = {
      {"a reader that keeps up has nothing unsent", {{0, 0, false}, {0, 60000, false}}},
      {"more than the bound waits", {{1000, 0, false}, {65537, 100, true}}},
      {"exactly the bound is still a reader", {{65536, 0, false}}},
      {"a backlog that never shrinks for 30 s",
       {{100, 0, false}, {300, 10000, false}, {300, 29999, false}, {500, 30000, true}}},
      {"a slow reader shrinks its backlog now and then",
       {{100, 0, false}, {900, 20000, false}, {800, 25000, false}, {1500, 54999, false},
        {1600, 55000, true}}},
      {"an emptied backlog starts the count anew",
       {{100, 0, false}, {0, 29000, false}, {100, 31000, false}, {200, 60999, false}}},
      {"once stopped, stays stopped", {{70000, 0, true}, {0, 1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputStall stall({64 * 1024, 30000});
    for (const Sample& sample : c.samples) {
      SCOPED_TRACE(sample.now_ms);
      EXPECT_EQ(stall.Stopped(sample.unsent_bytes, sample.now_ms), sample.stopped);
    }
  }
}

}  // namespace
}  // namespace relay
