/*
 * Feeds hand-written sentences to NmeaDecoder and compares the values it holds afterwards, using
 * tables where many inputs share one check. A Values snapshot carries the decoded fields, while
 * last_fix_time(), the rejection count and the handler calls are checked separately. Time comes
 * from a clock the test controls, so a moved last_fix_time() can be told from an unmoved one. One
 * test puts an NmeaFramer in front, to cover how the two divide the work.
 */
#include "relay/core/nmea_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/tests/receiver_sentence.h"

namespace relay {
namespace {

using testing::WithChecksum;

// 4807.038 is 48 degrees and 7.038 minutes: 7.038 / 60 = 0.11730, so the latitude reads 48.11730.
// Likewise 01131.000 is 11 + 31 / 60 = 11.51667.
const std::string kGga = WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kRmc =
    WithChecksum("GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
// Time and satellite count are filled in although the position is empty; DecodeGga stores both
// before it looks at the position.
const std::string kGgaNoFix = WithChecksum("GPGGA,235959,,,,,0,03,,,M,,M,,");
// The empty position and speed send DecodeRmc down its failure path, which clears the position and
// sets the speed to "-1".
const std::string kRmcVoid = WithChecksum("GPRMC,120000,V,,,,,,,230394,,");
// A GPS talker with a type that is not decoded: it changes no value but still moves
// last_fix_time() while the fix is valid.
const std::string kGsv = WithChecksum("GPGSV,3,1,10,32,86,204,,24,84,113,,11,73,162,,20,54,245,16");

// The defaults equal those of a new NmeaDecoder, so Values{} means that nothing was decoded. The
// two must change together.
struct Values {
  std::string p_time = "000000";
  std::string p_lat, h_lat, p_lon, h_lon;
  bool p_valid = false;
  std::string speed = "-1";
  int32_t num_sats = 0;
};

// Filled by position, so the order here must match the fields of Values; two swapped strings would
// still compile. The strings are copied and do not follow the decoder afterwards.
Values ValuesOf(const NmeaDecoder& d) {
  return {d.utc_time(), d.latitude(), d.latitude_hemisphere(), d.longitude(),
          d.longitude_hemisphere(), d.fix_valid(), d.speed_kmh(), d.satellites()};
}

void ExpectValues(const Values& actual, const Values& expected) {
  EXPECT_EQ(actual.p_time, expected.p_time);
  EXPECT_EQ(actual.p_lat, expected.p_lat);
  EXPECT_EQ(actual.h_lat, expected.h_lat);
  EXPECT_EQ(actual.p_lon, expected.p_lon);
  EXPECT_EQ(actual.h_lon, expected.h_lon);
  EXPECT_EQ(actual.p_valid, expected.p_valid);
  EXPECT_EQ(actual.speed, expected.speed);
  EXPECT_EQ(actual.num_sats, expected.num_sats);
}

LocalClock FixedClock(LocalDays now) {
  return [now] { return now; };
}

// The whole `input` goes to one decoder in order; `expected` is its state after the last sentence.
struct DecodeCase {
  const char* name;
  SentenceSelection sentences;
  char separator;
  std::vector<std::string> input;
  Values expected;
};

TEST(NmeaDecoderTest, DecodesGgaAndRmcIntoTheValues) {
  const Values gga_fix{"123519", "48.11730", "N", "11.51667", "E", true, "-1", 8};
  const Values initial{};
  // Rows with two sentences also show what the second leaves alone: after kGga and kRmcVoid the
  // time is 120000 and the position empty, but the 8 satellites stay, since DecodeRmc does not
  // write them.
  const DecodeCase cases[] = {
      {"gga with a fix", SentenceSelection::kGga, '.', {kGga}, gga_fix},
      {"gga without a fix keeps time and satellites", SentenceSelection::kGga, '.', {kGgaNoFix},
       {"235959", "", "", "", "", false, "-1", 3}},
      {"gga without a fix clears an earlier position", SentenceSelection::kGga, '.',
       {kGga, kGgaNoFix},
       {"235959", "", "", "", "", false, "-1", 3}},
      {"gga with an empty fix quality counts as a fix", SentenceSelection::kGga, '.',
       {WithChecksum("GPGGA,1,4807.038,N,01131.000,E,,05,")},
       {"1", "48.11730", "N", "11.51667", "E", true, "-1", 5}},
      {"gga with satellites that are no number is rejected", SentenceSelection::kGga, '.',
       {WithChecksum("GPGGA,1,4807.038,N,01131.000,E,1,x8,")}, initial},
      {"gga with a latitude that is no number is rejected", SentenceSelection::kGga, '.',
       {WithChecksum("GPGGA,1,abc,N,01131.000,E,1,08,")}, initial},
      {"gga with a comma separator", SentenceSelection::kGga, ',', {kGga},
       {"123519", "48,11730", "N", "11,51667", "E", true, "-1", 8}},
      {"rmc active", SentenceSelection::kRmc, '.', {kRmc},
       {"123520", "48.11730", "N", "11.51667", "E", true, "42", 0}},
      {"rmc void with empty fields", SentenceSelection::kRmc, '.', {kRmcVoid},
       {"120000", "", "", "", "", false, "-1", 0}},
      {"rmc active with an empty speed fails whole", SentenceSelection::kRmc, '.',
       {kRmc, WithChecksum("GPRMC,123521,A,4807.038,N,01131.000,E,,084.4,230394,003.1,W")},
       {"123521", "", "", "", "", false, "-1", 0}},
      {"rmc void with a position is decoded but not valid", SentenceSelection::kRmc, '.',
       {WithChecksum("GPRMC,1,V,4807.038,S,01131.000,W,0.0,,,,")},
       {"1", "48.11730", "S", "11.51667", "W", false, "0", 0}},
      {"only gga selected: rmc leaves speed", SentenceSelection::kGga, '.', {kRmc}, initial},
      {"only rmc selected: gga leaves satellites", SentenceSelection::kRmc, '.', {kGga}, initial},
      {"both: the last sentence wins time and validity", SentenceSelection::kBoth, '.',
       {kGga, kRmcVoid},
       {"120000", "", "", "", "", false, "-1", 8}},
      {"both: rmc then gga", SentenceSelection::kBoth, '.', {kRmc, kGga},
       {"123519", "48.11730", "N", "11.51667", "E", true, "42", 8}},
      {"combined talker decoded like gps", SentenceSelection::kBoth, '.',
       {WithChecksum("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        WithChecksum("GNRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")},
       {"123520", "48.11730", "N", "11.51667", "E", true, "42", 8}},
      {"other talkers dropped", SentenceSelection::kBoth, '.',
       {WithChecksum("GLGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
        WithChecksum("BDRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")},
       initial},
      {"checksum mismatch dropped", SentenceSelection::kBoth, '.',
       {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r"}, initial},
      {"no checksum decoded", SentenceSelection::kGga, '.',
       {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9\r"},
       gga_fix},
      {"a short sentence's last field holds no checksum", SentenceSelection::kGga, '.',
       {WithChecksum("GPGGA,123519")}, {"123519", "", "", "", "", false, "-1", 0}},
      {"a short sentence's last field holds no CR", SentenceSelection::kGga, '.',
       {"$GPGGA,123519\r"}, {"123519", "", "", "", "", false, "-1", 0}},
      {"satellites as the last field", SentenceSelection::kGga, '.',
       {WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08")}, gga_fix},
      {"a damaged sentence after a good one changes nothing", SentenceSelection::kGga, '.',
       {kGga, "$GPGGA,000001,,,,,0,00,,,M,,M,,*00\r"}, gga_fix},
      {"other types ignored", SentenceSelection::kBoth, '.',
       {kGsv, WithChecksum("GPGLL,3348.452,N,11821.142,W,142214,A")},
       initial},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    NmeaDecoder decoder(c.separator, FixedClock(45000.0));
    // The RMC rows need this, as a new decoder selects GGA only.
    decoder.SetSentences(c.sentences);
    for (const std::string& sentence : c.input) decoder.DispatchSentence(sentence);
    ExpectValues(ValuesOf(decoder), c.expected);
  }
}

// Sentences a broken or hostile receiver may send, each with a correct
// checksum so that only its bytes or fields can give it away. In decoded
// mode none of them may change a value, move last_fix_time() or reach a client;
// in raw mode those with a byte outside printable ASCII never reach a client.
struct HostileCase {
  const char* name;
  std::string sentence;
  bool printable;  // passes the framer; the decoder rejects it
};

std::vector<HostileCase> HostileSentences() {
  using namespace std::string_literals;
  // The NUL row needs the s suffix, or the text would end at the NUL. Its literal is split because
  // \0 followed by 11 would be read as the single octal escape \011, a tab.
  return {
      {"terminal escape sequences",
       WithChecksum("GPGGA,\x1b]0;PWNED\x07\x1b[2J123519,4807.038,N,01131.000,E,1,08,"), false},
      {"a NUL byte", WithChecksum("GPGGA,123519,4807.038,N,0\0" "1131.000,E,1,08,"s), false},
      {"a line feed inside", WithChecksum("GPGGA,123519,4807.038,N,\n$01131.000,E,1,08,"), false},
      {"a byte above 0x7E", WithChecksum("GPRMC,123520,A,4807.038,N,01131.000,E,\xe9,0,230394,,"),
       false},
      {"a bad hemisphere", WithChecksum("GPGGA,123519,4807.038,120002,01131.000,E,1,08,"), true},
      {"a 200-digit number",
       WithChecksum("GPGGA,123519," + std::string(200, '9') + ",N,01131.000,E,1,08,"), true},
      {"latitude minutes of 60", WithChecksum("GPGGA,123519,4860.000,N,01131.000,E,1,08,"), true},
      {"rmc speed with a sign", WithChecksum("GPRMC,123520,A,4807.038,N,01131.000,E,-5,0,230394,,"),
       true},
  };
}

TEST(NmeaDecoderTest, HostileSentencesChangeNothingInEitherMode) {
  const Values gga_fix{"123519", "48.11730", "N", "11.51667", "E", true, "-1", 8};
  for (const HostileCase& c : HostileSentences()) {
    SCOPED_TRACE(c.name);
    for (bool raw : {false, true}) {
      SCOPED_TRACE(raw ? "raw mode" : "decoded mode");
      LocalDays now = 45000.0;
      NmeaDecoder decoder('.', [&now] { return now; });
      // With the default GGA selection, the RMC row would skip the field check and, as the fix is
      // valid, move last_fix_time().
      decoder.SetSentences(SentenceSelection::kBoth);
      std::vector<std::string> forwarded;
      decoder.SetNewGpsSentenceHandler([&](const std::string& s) { forwarded.push_back(s); });
      NmeaFramer framer(&decoder, 2048);
      // A good fix comes first, in decoded mode, so that there are values to damage and
      // last_fix_time() stands at 45000.0, up from the 44997.0 set at construction.
      framer.ProcessInput(kGga + "\n");
      decoder.SetRawMode(raw);
      // A day later, so a sentence wrongly taken as a sign of life would show as 45001.0.
      now = 45001.0;
      framer.ProcessInput(c.sentence + "\n");

      EXPECT_EQ(framer.dropped_sentences(), c.printable ? 0u : 1u);
      ExpectValues(ValuesOf(decoder), gga_fix);
      EXPECT_DOUBLE_EQ(decoder.last_fix_time(), 45000.0) << "no sign of life";
      if (raw) {
        // Raw mode forwards before the field check, so a sentence that decoded mode rejects still
        // arrives here unchanged.
        EXPECT_EQ(forwarded, c.printable ? std::vector<std::string>{c.sentence}
                                         : std::vector<std::string>{});
      } else {
        // A sentence the framer drops never reaches the decoder, so the rejection count stays 0
        // and the sentence is counted in one place only.
        EXPECT_EQ(decoder.rejected_sentences(), c.printable ? 1u : 0u);
      }
    }
  }
}

TEST(NmeaDecoderTest, EventsFollowTheMode) {
  // One good sentence, one from another talker, one with a wrong checksum and one with a NUL,
  // whose length is given because the text would otherwise end at the NUL.
  const std::vector<std::string> batch = {
      kGga, WithChecksum("GLGSV,1,1,00"), "$GPGGA,bad*00\r", std::string("$\0\r", 3)};
  // (The decoder forwards whatever it is given: dropping control bytes is
  // the framer's job, so the NUL sentence is here too.)
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw mode" : "decoded mode");
    NmeaDecoder decoder('.', FixedClock(45000.0));
    decoder.SetRawMode(raw);
    int data_events = 0;
    std::vector<std::string> sentences;
    decoder.SetNewGpsDataHandler([&] { ++data_events; });
    decoder.SetNewGpsSentenceHandler([&](const std::string& s) { sentences.push_back(s); });
    for (const std::string& s : batch) decoder.DispatchSentence(s);
    decoder.EndOfBatch();
    // A second batch end with no sentence in between still raises the data event, because
    // EndOfBatch does not ask whether anything changed.
    decoder.EndOfBatch();
    if (raw) {
      EXPECT_EQ(data_events, 0);
      EXPECT_EQ(sentences, batch) << "every sentence, any talker, unchanged";
      ExpectValues(ValuesOf(decoder), Values{});
    } else {
      EXPECT_EQ(data_events, 2) << "once per batch";
      EXPECT_TRUE(sentences.empty());
      EXPECT_EQ(decoder.latitude(), "48.11730");
    }
  }

  // Without handlers nothing is called and nothing breaks.
  NmeaDecoder quiet('.', FixedClock(45000.0));
  // Calling an empty std::function throws std::bad_function_call, so the decoder must test each
  // handler first. Both modes are tried, as each has its own.
  quiet.DispatchSentence(kGga);
  quiet.EndOfBatch();
  quiet.SetRawMode(true);
  quiet.DispatchSentence(kGga);
}

TEST(NmeaDecoderTest, RawModeKeepsTheValuesItFound) {
  NmeaDecoder decoder('.', FixedClock(45000.0));
  decoder.DispatchSentence(kGga);
  decoder.SetRawMode(true);
  // Decoded, this sentence would clear the position and the fix.
  decoder.DispatchSentence(kGgaNoFix);
  EXPECT_EQ(decoder.latitude(), "48.11730");
  EXPECT_TRUE(decoder.fix_valid());
}

TEST(NmeaDecoderTest, LastRecTimeMovesOnlyForGpsSentencesWhileValid) {
  LocalDays now = 45000.25;
  // Captured by reference, so the decoder's next clock reading sees each later change to `now`.
  NmeaDecoder decoder('.', [&now] { return now; });
  EXPECT_DOUBLE_EQ(decoder.last_fix_time(), 45000.25 - 3.0);

  // The steps share one decoder and depend on their order: kGsv moves the time only between kGga
  // and the kGgaNoFix that ends the fix. The selection stays at GGA, so kRmc is not decoded, yet
  // it counts as a sign of life.
  const struct {
    const char* name;
    std::string sentence;
    bool moves;
  } steps[] = {
      {"gps satellites before any fix", kGsv, false},
      {"gga without a fix", kGgaNoFix, false},
      {"gga with a fix", kGga, true},
      {"gps satellites while valid, not decoded", kGsv, true},
      {"rmc while valid, not selected", kRmc, true},
      {"other talker while valid", WithChecksum("GLGSV,1,1,00"), false},
      {"proprietary while valid", WithChecksum("PMTK001,604,1"), false},
      {"checksum mismatch while valid", "$GPGSV,1,1,00*00\r", false},
      {"combined talker while valid", WithChecksum("GNGSA,A,3,,,,,,,,,,,,,1.0,1.0,1.0"), true},
      {"gga losing the fix", kGgaNoFix, false},
      {"gps satellites after losing it", kGsv, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const LocalDays before = decoder.last_fix_time();
    // Advanced before the dispatch, so `now` and `before` differ by at least one second, about
    // 0.0000116 days, far above the tolerance of EXPECT_DOUBLE_EQ near 45000.
    now += 1.0 / kSecondsPerDay;
    decoder.DispatchSentence(step.sentence);
    EXPECT_DOUBLE_EQ(decoder.last_fix_time(), step.moves ? now : before);
  }
}

TEST(NmeaDecoderTest, DecodeSentenceIgnoresTheTalker) {
  // The talker is judged by DispatchSentence; DecodeSentence reads any.
  NmeaDecoder decoder('.', FixedClock(45000.0));
  // DispatchSentence would drop the GL talker; called directly, only the type counts, and the
  // default selection includes GGA.
  decoder.DecodeSentence(WithChecksum("GLGGA,1,4807.038,N,01131.000,E,1,08,"));
  EXPECT_EQ(decoder.latitude(), "48.11730");
}

}  // namespace
}  // namespace relay
