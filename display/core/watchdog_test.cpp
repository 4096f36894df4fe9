#include "display/core/watchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace display {
namespace {

// The ticks, counted from 0, on which a closed socket is tried again.
std::vector<uint32_t> AttemptTicks(Watchdog& watchdog, int ticks, bool (*closed)(int tick)) {
  std::vector<uint32_t> attempts;
  for (int tick = 0; tick < ticks; ++tick) {
    if (watchdog.Tick(closed(tick), 1000u * tick).connect) attempts.push_back(tick);
  }
  return attempts;
}

TEST(WatchdogTest, TriesAClosedSocketOnEveryTenthTick) {
  Watchdog always_closed;
  EXPECT_EQ(AttemptTicks(always_closed, 31, [](int) { return true; }),
            (std::vector<uint32_t>{0, 10, 20, 30}));
  EXPECT_EQ(always_closed.watchdog_ticks(), 31u);

  // Open on tick 10 and closed again from tick 11: the next try waits for 20.
  Watchdog reopened;
  EXPECT_EQ(AttemptTicks(reopened, 21, [](int tick) { return tick != 10; }),
            (std::vector<uint32_t>{0, 20}));

  Watchdog open;
  EXPECT_TRUE(AttemptTicks(open, 30, [](int) { return false; }).empty());
}

TEST(WatchdogTest, WrappingTickCountOnlyShiftsTheRhythm) {
  Watchdog watchdog(0xFFFFFFFEu);  // 4294967294 % 10 == 4
  std::vector<int> attempts;
  for (int i = 0; i < 14; ++i) {
    if (watchdog.Tick(true, 0).connect) attempts.push_back(i);
  }
  EXPECT_EQ(attempts, (std::vector<int>{2, 12}));  // ticks 0 and 10 after the wrap
}

// "timeout" comes on a tick more than 10000 ms after the last line, or after
// the connection while none has come on it; never before a connection.
TEST(WatchdogTest, TimeoutAfterMoreThanTenSecondsWithoutALine) {
  enum class Since { kNothing, kConnection, kLine };
  struct TimeoutCase {
    const char* name;
    Since since;
    uint32_t since_ms;
    uint32_t tick_ms;
    bool timeout;
  };
  const TimeoutCase cases[] = {
      {"no connection yet, however late", Since::kNothing, 0, 0xFFFFFFFFu, false},
      {"exactly 10000 ms after a line", Since::kLine, 1000, 11000, false},
      {"10001 ms after a line", Since::kLine, 1000, 11001, true},
      {"10000 ms after the connection, no line", Since::kConnection, 1000, 11000, false},
      {"10001 ms after the connection, no line", Since::kConnection, 1000, 11001, true},
      {"a line at tick count 0 counts", Since::kLine, 0, 10001, true},
      {"a connection at tick count 0 counts", Since::kConnection, 0, 10001, true},
      {"across the wrap, 8192 ms", Since::kLine, 0xFFFFF000u, 0x00001000u, false},
      {"across the wrap, 10001 ms", Since::kLine, 0xFFFFF000u, 0x00001711u, true},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog watchdog;
    if (c.since == Since::kConnection) watchdog.ConnectionOpened(c.since_ms);
    if (c.since == Since::kLine) watchdog.LineHandled(c.since_ms);
    EXPECT_EQ(watchdog.Tick(false, c.tick_ms).timeout, c.timeout);
  }
}

// A new connection starts the count anew, however long the last was silent;
// a server dropped for what it sent stops it until the next connection.
TEST(WatchdogTest, ConnectionsRestartAndDroppedServersStopTheCount) {
  Watchdog watchdog;
  watchdog.LineHandled(1000);
  EXPECT_TRUE(watchdog.Tick(true, 20000).timeout);  // the server went away
  watchdog.ConnectionOpened(20000);
  EXPECT_FALSE(watchdog.Tick(false, 21000).timeout);
  EXPECT_TRUE(watchdog.Tick(false, 30001).timeout);

  watchdog.ServerDropped();
  EXPECT_FALSE(watchdog.Tick(true, 40000).timeout);
  EXPECT_FALSE(watchdog.Tick(true, 0xFFFFFFFFu).timeout);
  watchdog.ConnectionOpened(50000);
  EXPECT_TRUE(watchdog.Tick(false, 60001).timeout);
}

TEST(WatchdogTest, TimeoutRepeatsUntilTheNextLine) {
  Watchdog watchdog;
  watchdog.LineHandled(1000);
  for (uint32_t now = 12000; now < 20000; now += 1000) {
    EXPECT_TRUE(watchdog.Tick(false, now).timeout) << now;
  }
  watchdog.LineHandled(20000);
  EXPECT_FALSE(watchdog.Tick(false, 21000).timeout);
  EXPECT_TRUE(watchdog.Tick(false, 30001).timeout);
}

}  // namespace
}  // namespace display
