// The sentences of a simulated position, read back as a receiver's.

#include "relay/core/simulated_sentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/core/fix_model.h"
#include "relay/core/nmea_sentence.h"

namespace relay {
namespace {

// 2026-12-16 09:30:00.120 UTC.
constexpr int64_t kNowMs = 1797413400120;

TEST(SimulatedSentencesTest, AGgaAndAnRmcOfThePosition) {
  EXPECT_EQ(SimulatedSentences(*ParseSimulatedPosition("E9,99363 N53,55034 0 8"), kNowMs),
            (std::vector<std::string>{
                "$GPGGA,093000.12,5333.02040,N,00959.61780,E,1,08,,,M,,M,,*7E\r\n",
                "$GPRMC,093000.12,A,5333.02040,N,00959.61780,E,0.000,,161226,,*19\r\n"}));
}

TEST(SimulatedSentencesTest, AReceiverReadsThemAsThePosition) {
  // West and south too: the hemisphere letters come from the signs.
  const SimulatedFix fixes[] = {{9.99363, 53.55034, 0, 8},
                                {-118.35238, -33.80752, 36, 12},
                                {0.00001, 0.99999, 100, 0},
                                {-179.99999, 89.99999, 1, 99}};
  for (const SimulatedFix& fix : fixes) {
    SCOPED_TRACE(std::to_string(fix.lon) + " " + std::to_string(fix.lat));
    const std::vector<std::string> sentences = SimulatedSentences(fix, kNowMs);
    ASSERT_EQ(sentences.size(), 2u);
    FixModel model;
    std::vector<CycleReport> reports;
    for (const std::string& sentence : sentences) {
      EXPECT_FALSE(HasChecksumMismatch(sentence.substr(0, sentence.size() - 1)));
      // A receiver's sentence as the framer hands it on: "$" through CR.
      for (CycleReport& r : model.ReadSentence(sentence.substr(0, sentence.size() - 1))) {
        reports.push_back(std::move(r));
      }
    }
    // The RMC ends nothing yet: the next second's GGA does.
    for (CycleReport& r : model.ReadSentence(SimulatedSentences(fix, kNowMs + 1000)[0])) {
      reports.push_back(std::move(r));
    }
    ASSERT_EQ(reports.size(), 1u);
    const PositionReport expected = SimulatedPosition(fix, kNowMs);
    const PositionReport& got = reports[0].position;
    EXPECT_EQ(got.mode, FixMode::k2D);
    EXPECT_EQ(got.time, expected.time);
    EXPECT_NEAR(*got.lat, *expected.lat, 1e-6);
    EXPECT_NEAR(*got.lon, *expected.lon, 1e-6);
    EXPECT_NEAR(*got.speed, *expected.speed, 0.001);
  }
}

// The form takes up to three digits, GGA's field only two.
TEST(SimulatedSentencesTest, NoneForMoreSatellitesThanGgaHolds) {
  EXPECT_EQ(SimulatedSentences(SimulatedFix{9.99363, 53.55034, 0, 99}, kNowMs).size(), 2u);
  EXPECT_TRUE(SimulatedSentences(SimulatedFix{9.99363, 53.55034, 0, 100}, kNowMs).empty());
  EXPECT_TRUE(SimulatedSentences(*ParseSimulatedPosition("E9,99363 N53,55034 0 999"), kNowMs).empty());
}

}  // namespace
}  // namespace relay
