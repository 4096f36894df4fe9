/*
 * Checks the throttle by feeding it events at made-up times, so no test waits for a real clock.
 * Sequences of events are written as tables that hold the expected decision beside each event, and
 * are replayed in order through Admit. Separate tests cover the bound on remembered addresses and
 * the wording of the note.
 */
#include "relay/core/client_event_throttle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay {
namespace {

using Clock = ClientEventThrottle::Clock;
using std::chrono::milliseconds;

// One call of Admit and the decision expected from it; at_ms counts from the start of the case and
// must not decrease within it.
struct Event {
  const char* address;
  int at_ms;
  bool log;
  uint64_t left_out;
};

// The free events of `address`, all at `at_ms` and all logged.
std::vector<Event> FreeBurst(const char* address, int at_ms) {
  return std::vector<Event>(ClientEventThrottle::kFreeEvents, Event{address, at_ms, true, 0});
}

std::vector<Event> Join(std::vector<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ClientEventThrottleTest, SequencesOfEvents) {
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  // In the first case the events at 0, 500 and 999 ms fall within a second of the last logged one,
  // so the event at 1000 reports 3. In the quiet-minute case the event at 1100 reports the count
  // and clears it; 61100 is exactly 60 s later, which is enough to start afresh. In the last case
  // one event is still left out, so the address is kept and its count arrives at 90000.
  const Case cases[] = {
      {"ten free, then one a second with the count of those left out",
       Join({FreeBurst("10.0.0.1", 0),
             {{"10.0.0.1", 0, false, 0},
              {"10.0.0.1", 500, false, 0},
              {"10.0.0.1", 999, false, 0},
              {"10.0.0.1", 1000, true, 3},
              {"10.0.0.1", 1001, false, 0},
              {"10.0.0.1", 2500, true, 1},
              {"10.0.0.1", 3500, true, 0}}})},
      {"addresses are counted apart",
       Join({FreeBurst("10.0.0.1", 0),
             {{"10.0.0.1", 10, false, 0}},
             FreeBurst("::1", 20),
             {{"::1", 30, false, 0}, {"10.0.0.1", 1000, true, 1}, {"::1", 1020, true, 1}}})},
      {"slow events are never left out",
       {{"a", 0, true, 0},    {"a", 1000, true, 0}, {"a", 2000, true, 0}, {"a", 3000, true, 0},
        {"a", 4000, true, 0}, {"a", 5000, true, 0}, {"a", 6000, true, 0}, {"a", 7000, true, 0},
        {"a", 8000, true, 0}, {"a", 9000, true, 0}, {"a", 10000, true, 0}, {"a", 11000, true, 0}}},
      {"a quiet minute gives ten free events again",
       Join({FreeBurst("a", 0), {{"a", 100, false, 0}, {"a", 1100, true, 1}},
             FreeBurst("a", 61100), {{"a", 61100, false, 0}}})},
      {"what is left out is not forgotten by a quiet minute",
       Join({FreeBurst("a", 0), {{"a", 100, false, 0}, {"a", 90000, true, 1}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new throttle for each case, because the cases reuse the same addresses.
    ClientEventThrottle throttle;
    const Clock::time_point start{};
    for (size_t i = 0; i < c.events.size(); ++i) {
      const Event& e = c.events[i];
      SCOPED_TRACE("event " + std::to_string(i) + " of " + e.address + " at " +
                   std::to_string(e.at_ms) + " ms");
      const ClientEventThrottle::Decision d = throttle.Admit(e.address, start + milliseconds(e.at_ms));
      EXPECT_EQ(d.log, e.log);
      EXPECT_EQ(d.left_out, e.left_out);
    }
  }
}

TEST(ClientEventThrottleTest, ManyAddressesStayWithinTheTable) {
  ClientEventThrottle throttle;
  const Clock::time_point start{};
  throttle.Admit("first", start);
  // The last of these comes 12288 ms after the start, well within kForgetAfter, so room is made
  // only by dropping the address heard from longest ago.
  for (size_t i = 0; i < 3 * ClientEventThrottle::kMaxPeers; ++i) {
    throttle.Admit("10." + std::to_string(i), start + milliseconds(1 + static_cast<int>(i)));
    ASSERT_LE(throttle.RememberedPeers(), ClientEventThrottle::kMaxPeers);
  }
  // The oldest went first: "first" starts again with its free events.
  for (int i = 0; i < ClientEventThrottle::kFreeEvents; ++i) {
    // Ten logged events at one instant prove that the entry was dropped: had it been remembered
    // with its one logged event, the tenth here would be left out.
    EXPECT_TRUE(throttle.Admit("first", start + milliseconds(20000)).log);
  }
}

TEST(ClientEventThrottleTest, LeftOutNote) {
  EXPECT_EQ(LeftOutNote(0), "");
  EXPECT_EQ(LeftOutNote(1), " (1 more event from this address not logged)");
  EXPECT_EQ(LeftOutNote(42), " (42 more events from this address not logged)");
}

}  // namespace
}  // namespace relay
