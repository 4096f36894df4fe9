// Replays the captures of real receivers in tests/data through sentence
// assembly and decoding, cut into reads of awkward sizes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "relay/core/nmea_decoder.h"
#include "relay/core/nmea_framer.h"
#include "relay/tests/capture_file.h"

namespace relay {
namespace {

struct CaptureCase {
  const char* file;
  // Which sentence types the decoder takes from the capture; the same file appears with different
  // selections because the expected values depend on it.
  SentenceSelection sentences;
  // The values after the whole capture, worked out by hand from its last
  // GGA and RMC sentences.
  std::string p_time, p_lat, h_lat, p_lon, h_lon;
  // Whole km/h as text. The rows that select only GGA expect "-1", since the speed comes from RMC.
  std::string speed;
  // Taken from GGA, so the row that selects only RMC expects 0.
  int32_t num_sats;
};

using enum SentenceSelection;

const CaptureCase kCaptureCases[] = {
    // Last GGA 142224: 3348.451 N -> 33 + 48.451/60; 11821.143 W -> 118 + 21.143/60;
    // last RMC speed 000.0 knots.
    {"garmin38.log", kBoth, "142224", "33.80752", "N", "118.35238", "W", "0", 5},
    {"garmin38.log", kGga, "142224", "33.80752", "N", "118.35238", "W", "-1", 5},
    // Last GGA 021625.949: 5029.3812 N, 10441.0386 W, 04 satellites; last RMC
    // 0.200234 knots = 0.37 km/h.
    {"gps-360.log", kBoth, "021625.949", "50.48969", "N", "104.68398", "W", "0", 4},
    // Last RMC 021624.949: 5029.3810 N.
    {"gps-360.log", kRmc, "021624.949", "50.48968", "N", "104.68398", "W", "0", 0},
    // Last RMC 102131.000: 5129.0620 N, 00632.2904 E, 0.22 knots; last GGA "4".
    {"mtk-3329.log", kBoth, "102131.000", "51.48437", "N", "6.53817", "E", "0", 4},
    {"mtk-3329.log", kGga, "102131.000", "51.48437", "N", "6.53817", "E", "-1", 4},
};

// Counts how often the decoder reports new data, so that a test can compare this with the number
// of reads it fed in.
class CountingDecoder : public NmeaDecoder {
 public:
  CountingDecoder() : NmeaDecoder('.', [] { return 45000.0; }) {
    SetNewGpsDataHandler([this] { ++batches; });
  }
  int batches = 0;
};

TEST(CaptureReplayTest, ReceiverCapturesGiveTheirLastPosition) {
  for (const CaptureCase& c : kCaptureCases) {
    // A read of 1 byte splits every sentence at every place, while one of 4096 can hold many
    // sentences; the results must not depend on it.
    for (size_t read_size : {1u, 7u, 64u, 4096u}) {
      SCOPED_TRACE(std::string(c.file) + " sentences " +
                   std::to_string(static_cast<int>(c.sentences)) + " reads of " +
                   std::to_string(read_size));
      const std::string stream = testing::ReceiverStream(c.file);
      ASSERT_FALSE(stream.empty());
      CountingDecoder decoder;
      decoder.SetSentences(c.sentences);
      NmeaFramer framer(&decoder, 8192);
      int reads = 0;
      for (size_t at = 0; at < stream.size(); at += read_size, ++reads) {
        // substr shortens the last read to what is left of the stream.
        framer.ProcessInput(std::string_view(stream).substr(at, read_size));
      }
      EXPECT_EQ(decoder.utc_time(), c.p_time);
      EXPECT_EQ(decoder.latitude(), c.p_lat);
      EXPECT_EQ(decoder.latitude_hemisphere(), c.h_lat);
      EXPECT_EQ(decoder.longitude(), c.p_lon);
      EXPECT_EQ(decoder.longitude_hemisphere(), c.h_lon);
      EXPECT_TRUE(decoder.fix_valid());
      EXPECT_EQ(decoder.speed_kmh(), c.speed);
      EXPECT_EQ(decoder.satellites(), c.num_sats);
      // One report for each ProcessInput call, even for a read of one byte that completes no
      // sentence and for one that completes several.
      EXPECT_EQ(decoder.batches, reads);
      // A sentence ends at its CR, so the LF after the last one stays in the buffer.
      EXPECT_EQ(framer.line_buffer(), "\n");
    }
  }
}

TEST(CaptureReplayTest, RawModePassesEveryLineOfTheCaptureOn) {
  for (const char* file : {"garmin38.log", "gps-360.log", "mtk-3329.log"}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> lines = testing::ReceiverLines(file);
    NmeaDecoder decoder('.', [] { return 45000.0; });
    decoder.SetRawMode(true);
    std::vector<std::string> sentences;
    decoder.SetNewGpsSentenceHandler([&](const std::string& s) { sentences.push_back(s); });
    NmeaFramer framer(&decoder, 8192);
    const std::string stream = testing::ReceiverStream(file);
    // Steps of 13 bytes make the cuts fall at changing places within the lines.
    for (size_t at = 0; at < stream.size(); at += 13) {
      framer.ProcessInput(std::string_view(stream).substr(at, 13));
    }
    // Must stop the test on a mismatch, as the loop below indexes both vectors by the same i.
    ASSERT_EQ(sentences.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(sentences[i], lines[i] + "\r");
  }
}

}  // namespace
}  // namespace relay
